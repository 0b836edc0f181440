/*
 * Builds the fixed screen texts and the hints for a badly given mask, and hands them back as
 * strings; nothing is printed here. The banner and the directory hint are single lines, the others
 * are lists in display order, where an empty string makes a blank line. ExpandedMaskLines also
 * decides: an empty list means that the parameters pass.
 */
#include "driver/screen_texts.h"

#include "config/config_reader.h"
#include "support/text_layout.h"

namespace js {

std::string BannerLine() {
  return PadRight(CentreText("JUNKSIFT 1.5  -  junk-mail filter for FidoNet mail", 40), 79);
}

std::vector<std::string> UsageLines() {
  return {
      "",
      "Syntax  : JUNKSIFT path+mailarchives\n",
      "Examples: JUNKSIFT '/var/spool/ftn/outbound/*.*'",
      "          JUNKSIFT '/var/spool/ftn/inbound/*.*'",
      "          JUNKSIFT '/var/spool/ftn/inbound/*.*' /INBOUND",
      "          JUNKSIFT '/var/spool/ftn/inbound/*.PKT'",
      "          JUNKSIFT '/var/spool/ftn/outbound.003/*.MO1'",
      "",
      "          Read JUNKSIFT.CFG for more information",
      "",
  };
}

std::vector<std::string> FarewellLines() {
  return {
      "",
      "Thank you for using JUNKSIFT, the junk-mail filter by the JUNKSIFT developers.",
      "Newer versions come with the JUNKSIFT sources; see their README.",
  };
}

namespace {

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

std::vector<std::string> ExpandedMaskLines(const std::vector<std::string>& args) {
  bool expanded = false;
  // More than two parameters cannot be a mask and a switch, so the count alone settles it; none or
  // one passes unjudged.
  if (args.size() > 2) {
    expanded = true;
  } else if (args.size() == 2 && !IsInboundSwitch(args[1])) {
    // "name1 name2" without a switch: two names the shell made from a mask
    // (a name holding "/inbound/" is no switch either); after a mask, a
    // path where the switch belongs.
    expanded = !HasWildcard(args[0]) || args[1].find('/') != std::string::npos;
  }
  if (!expanded) return {};
  return {
      "! The shell expanded the mask into " + std::to_string(args.size()) +
          " parameters before JUNKSIFT saw it.",
      "! Quote the mask so that JUNKSIFT gets it whole, for example:",
      "!     junksift '/var/spool/ftn/inbound/*.*'",
      "!     junksift '/var/spool/ftn/inbound/*.*' /INBOUND",
  };
}

std::string DirectoryMaskLine(const std::string& dir) {
  std::string mask = dir;
  if (mask.empty() || mask.back() != '/') mask += '/';
  return "! The mask names a directory: did you mean '" + mask + "*.*'?";
}

}  // namespace js
