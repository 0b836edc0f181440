// Holds the busy flags of the nodes that own one mail file while the file
// is changed (run/busy_flags.h).  A busy node, a stale flag (BSYTIMEOUT)
// or a flow file or flag that cannot be looked at gives one "! " line
// (status 4) and the file is left as it is.  The flags go when the claim ends: a
// caller commits the file's pending rewrite before that.  After a fatal stop
// the caller leaves them to the run's shutdown, which commits first.  A file reached
// through a symbolic link is claimed under both names: the link's (which
// the mailer sends) and the target's (which is changed).
#pragma once

#include <string>

#include "platform/host.h"
#include "run/busy_flags.h"
#include "run/run_record.h"

namespace js {

class NodeClaim {
 public:
  // stale_hours: BSYTIMEOUT.  target: the file changed, when path is a
  // link to it.
  NodeClaim(Host& host, BusyFlags& busy_flags, RunRecord& record, int stale_hours,
            const std::string& path, const std::string& target = "")
      : host_(host), busy_flags_(busy_flags) {
    std::string why;
    ok_ = busy_flags.ClaimFor(host, path, stale_hours, &why) != BusyFlags::Claim::kBusy;
    if (ok_ && !target.empty() && target != path) {
      ok_ = busy_flags.ClaimFor(host, target, stale_hours, &why) != BusyFlags::Claim::kBusy;
    }
    if (!ok_) record.MailLeft("! " + why + ", left as it is: " + path);
  }
  ~NodeClaim() {
    if (!left_) busy_flags_.ReleaseAll(host_);
  }
  NodeClaim(const NodeClaim&) = delete;
  NodeClaim& operator=(const NodeClaim&) = delete;

  // False: the file must be left as it is (the line is written).
  bool ok() const { return ok_; }
  // A fatal stop: the flags stay held when the claim ends.
  void LeaveToShutdown() { left_ = true; }

 private:
  Host& host_;
  BusyFlags& busy_flags_;
  bool ok_ = false;
  bool left_ = false;
};

}  // namespace js
