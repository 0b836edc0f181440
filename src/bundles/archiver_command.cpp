/*
 * Joins an unquoted command text with arguments, each name passing through NotAnOption before
 * ShellQuote so that an added "./" lies inside the quotes.
 */
#include "bundles/archiver_command.h"

#include "config/config.h"

namespace js {

namespace {

// A name from outside that an archiver could read as an option.
std::string NotAnOption(std::string_view name) {
  // "-a.pkt" becomes "./-a.pkt", the same file in the current directory; an absolute path starts
  // with "/" and stays unchanged.
  if (!name.empty() && name.front() == '-') return "./" + std::string(name);
  return std::string(name);
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote added
    // and a new string opened: a'b gives 'a'\''b'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string BuildUnpackCommand(std::string_view command, std::string_view bundle_path,
                               std::string_view pattern) {
  std::string line(command);
  line += ' ';
  line += ShellQuote(NotAnOption(bundle_path));
  line += ' ';
  // Quoted so the shell does not expand the wildcard against files in the current directory.
  line += ShellQuote(pattern);
  return line;
}

std::string BuildPackCommand(std::string_view command, std::string_view bundle_path,
                             const std::vector<std::string>& packet_names) {
  std::string line(command);
  line += ' ';
  line += ShellQuote(NotAnOption(bundle_path));
  for (const std::string& name : packet_names) {
    line += ' ';
    line += ShellQuote(NotAnOption(name));
  }
  return line;
}

bool SwapsAtOnce(int archive_type, bool unpacking) {
  if (unpacking) return archive_type == kArchiveJar;
  switch (archive_type) {
    case kArchiveDwc:
    case kArchiveArj:
    case kArchiveSqz:
    case kArchiveRar:
    case kArchiveUc2:
    case kArchiveJar:
      return true;
    default:
      return false;
  }
}

}  // namespace js
