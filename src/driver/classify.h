#pragma once

#include <string>

#include "driver/mail_parts.h"

namespace js {

enum class MailFileKind { kFlowFile, kPacket, kBundleCandidate };

// Sorts a walk entry by its path text alone: case-insensitive marks
// anywhere in its file name (never in a directory name), flow-file marks
// first.
MailFileKind ClassifyPath(const std::string& path);

// Leaves flow files alone, filters bare packets, hands the rest to
// ProcessBundle.  A fatal stop is returned at once, the file in hand and
// its node's busy flags left to the run's shutdown.
FatalStop ClassifyMailFile(MailParts& parts, const std::string& path);

}  // namespace js
