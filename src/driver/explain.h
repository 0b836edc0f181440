// junksift --explain [-v] FILE...: the rule tester.  Reads packets and
// bundles and says, per message, what a run would do with it and which
// rule decides (filter/explain_message.h), without creating, changing or
// removing anything: files are opened for reading only, and a bundle is
// unpacked with its UNPACK command into a private temporary directory
// that is removed afterwards.  verbose: every rule that hit a message is
// listed on a line of its own below it.
//
// Output, on the screen only: a line "FILE" (for a bundle "FILE: PACKET"
// per packet in it), then one line per message.  A file that cannot be
// read or unpacked gives a "! " line and the next file is read; so does a
// directory, named as one (its files are not explained: the operator
// names them).  Exit status 0, or kExitMailLeft (4) when a file could not
// be read.
#pragma once

#include <string>
#include <vector>

#include "config/config.h"
#include "platform/host.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"

namespace js {

// files: absolute paths (the caller makes them so).
int ExplainFiles(Host& host, const Configuration& config, const KillRules& kill_rules,
                 const MessageRules& message_rules, const std::vector<std::string>& files,
                 bool verbose);

}  // namespace js
