#include "run/mail_link.h"

namespace js {

bool FollowMailLink(RunContext& ctx, const std::string& path, std::string* file) {
  std::string target;
  switch (ctx.mail_files.Follow(ctx.host, ctx.mask_dir, path, &target)) {
    case MailFiles::Use::kAsFound:
      *file = path;
      return true;
    case MailFiles::Use::kTarget:
      ctx.output.LogLine(false, "* Symbolic link: " + path + " -> " + target);
      *file = target;
      return true;
    case MailFiles::Use::kOutside:
      ctx.MailLeft("! Symbolic link out of the mail directory, left alone: " + path + " -> " +
                   target);
      return false;
    case MailFiles::Use::kDangling:
      return false;
  }
  return false;
}

}  // namespace js
