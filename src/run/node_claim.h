// Holds the busy flags of the nodes that own one mail file while the file
// is changed (run/busy_flags.h).  A busy node, a stale flag (BSYTIMEOUT)
// or a flow file or flag that cannot be looked at gives one "! " line
// (status 4) and the file is left as it is.  The flags go when the claim ends: a
// caller commits the file's pending rewrite before that.  A file reached
// through a symbolic link is claimed under both names: the link's (which
// the mailer sends) and the target's (which is changed).
#pragma once

#include <string>

#include "run/run_context.h"

namespace js {

class NodeClaim {
 public:
  // target: the file changed, when path is a link to it.
  NodeClaim(RunContext& ctx, const std::string& path, const std::string& target = "")
      : ctx_(ctx) {
    std::string why;
    const int stale_hours = ctx.config.busy_timeout_hours;
    ok_ = ctx.busy_flags.ClaimFor(ctx.host, path, stale_hours, &why) != BusyFlags::Claim::kBusy;
    if (ok_ && !target.empty() && target != path) {
      ok_ = ctx.busy_flags.ClaimFor(ctx.host, target, stale_hours, &why) != BusyFlags::Claim::kBusy;
    }
    if (!ok_) ctx.MailLeft("! " + why + ", left as it is: " + path);
  }
  ~NodeClaim() { ctx_.busy_flags.ReleaseAll(ctx_.host); }
  NodeClaim(const NodeClaim&) = delete;
  NodeClaim& operator=(const NodeClaim&) = delete;

  // False: the file must be left as it is (the line is written).
  bool ok() const { return ok_; }

 private:
  RunContext& ctx_;
  bool ok_ = false;
};

}  // namespace js
