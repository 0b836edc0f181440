/*
 * Turns the answer of MailFiles::Follow into a yes or no and the line that goes with it; *file is
 * set only when the result is true.
 */
#include "run/mail_link.h"

namespace js {

bool FollowMailLink(Host& host, MailFiles& mail_files, RunRecord& record,
                    const std::string& mask_dir, const std::string& path, std::string* file) {
  std::string target;
  switch (mail_files.Follow(host, mask_dir, path, &target)) {
    case MailFiles::Use::kAsFound:
      *file = path;
      return true;
    case MailFiles::Use::kTarget:
      record.output.LogLine(false, "* Symbolic link: " + path + " -> " + target);
      *file = target;
      return true;
    case MailFiles::Use::kOutside:
      record.MailLeft("! Symbolic link out of the mail directory, left alone: " + path + " -> " +
                      target);
      return false;
    case MailFiles::Use::kDangling:
      return false;
  }
  // Reached only by a value outside the enumeration: each named case returns above.
  return false;
}

}  // namespace js
