// BSO busy flags, as binkd and other BSO mailers use them.  A mail file
// belongs to a node when it is the node's netmail packet (NNNNNNNN.?ut,
// eight hex digits) or when a flow file NNNNNNNN.?lo of the same directory
// lists it (by file name, with or without its #, ^, -, ~, @ or ! prefix).
// Before such a file is changed every owning node's flag is looked at: a
// NNNNNNNN.bsy or .csy (either case) means a session or another program
// has the node, so the file is left as it is.  Otherwise JUNKSIFT creates
// NNNNNNNN.bsy itself, exclusively (losing that race counts as busy too),
// and removes it once the file's changes are committed.  Point directories
// work the same way: their flags and flow files lie beside their files.
//
// What cannot be looked at counts as busy: a flow file that cannot be read
// (whose the file is cannot be told), a directory whose flow files or
// flags cannot be listed.  A foreign flag is never removed, however old:
// one older than BSYTIMEOUT hours is only named stale, for the operator
// to look into (a mailer that died in a session leaves one).
//
// Flags are never waited for: a busy node is skipped with one "! " line
// (status 4) and the next run takes it.  No flag of ours outlives the run:
// the run's shutdown removes what is still held, after a fatal stop too
// (only kill -9 can leave one; mailers remove stale flags by age).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace js {

// The node of a netmail packet name ("00c80001.cut" -> "00c80001"), or
// empty for any other name.
std::string PacketNode(std::string_view file_name);
// The node of a flow file name ("00C80001.FLO" -> "00C80001"), or empty.
std::string FlowFileNode(std::string_view file_name);
// True when a line of the flow file text names file_name (compared by
// file name, without regard to case).
bool FlowFileLists(std::string_view flow_text, std::string_view file_name);

class BusyFlags {
 public:
  enum class Claim {
    kNoNode,   // the file belongs to no node: nothing held
    kClaimed,  // every owning node's flag is ours now
    kBusy,     // a node is busy (or the flag could not be made): nothing held
  };

  BusyFlags();

  // Claims the flags for the mail file at path (absolute); a flag this
  // object holds already counts as claimed.  For kBusy, *why says why:
  // "Node busy (FLAG)", "Busy flag FLAG cannot be made (reason)",
  // "Stale busy flag NAME (older than N hours)" (by its modification
  // time; stale_hours 0: never stale), "Flow file NAME cannot be read
  // (reason)", "Flow files cannot be listed (reason)" or "Busy flags
  // cannot be looked for (reason)" (NAME: a file beside path); every flag
  // held is given up then.
  Claim ClaimFor(Host& host, const std::string& path, int stale_hours, std::string* why);
  // Removes every flag held; the run's shutdown calls it too.
  void ReleaseAll(Host& host);
  bool holding() const { return !held_.empty(); }

 private:
  std::vector<std::string> held_;
};

}  // namespace js
