/*
 * Checks the text helpers for the screen and the log by passing fixed arguments and times and
 * comparing what comes back. One table covers telling a mask the shell expanded from a mask given
 * whole, with or without the inbound switch. The other tests pin exact widths, columns and line
 * positions, so a change of wording or padding shows up here.
 */
#include "driver/screen_texts.h"

#include <gtest/gtest.h>

#include "run/output.h"

namespace js {
namespace {

TEST(ExpandedMask, RecognisesWhatTheShellExpanded) {
  struct Case {
    std::vector<std::string> args;
    // True when ExpandedMaskLines must return lines, false when it must return an empty list.
    bool expanded;
  } cases[] = {
      {{"/in/*.*"}, false},
      {{"/in/*.*", "/INBOUND"}, false},
      {{"/in/*.*", "/inbound"}, false},
      {{"/in/*.*", "-x"}, false},               // a mask and an unknown word
      {{"/in/a.pkt"}, false},                   // one name: nothing to tell
      {{"/in/a.pkt", "/INBOUND"}, false},
      {{"/in/a.pkt", "/in/b.pkt"}, true},
      {{"/in/a.pkt", "/in/b.pkt", "/INBOUND"}, true},
      {{"/in/*.*", "/INBOUND", "extra"}, true},
      {{"/in/*.*", "x/InBoundy"}, false},       // still the switch
      // Names from an inbound directory hold "/INBOUND" but are no switch.
      {{"/ftn/inbound/a.pkt", "/ftn/inbound/b.pkt"}, true},
      {{"/ftn/in/*.pkt", "/ftn/inbound/b.pkt"}, true},
      {{"/INBOUND/a.pkt", "/INBOUND/b.pkt"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!ExpandedMaskLines(c.args).empty(), c.expanded) << c.args[0] << " x" << c.args.size();
  }
  // The first line returned states how many arguments came in, here two.
  EXPECT_NE(ExpandedMaskLines({"a", "b"})[0].find("2 parameters"), std::string::npos);
}

TEST(ScreenTexts, BannerAndUsage) {
  EXPECT_EQ(BannerLine().size(), 79u);
  std::vector<std::string> usage = UsageLines();
  // This line carries its own newline while usage[8] has none, so the line endings are part of
  // what is compared.
  EXPECT_EQ(usage[1], "Syntax  : JUNKSIFT path+mailarchives\n");
  EXPECT_EQ(usage[8], "          Read JUNKSIFT.CFG for more information");
}

TEST(LogLineFormat, PrefixBannerAndCut) {
  LocalTime t;
  t.year = 1997;
  t.month = 3;
  t.day = 5;
  t.hour = 14;
  t.minute = 5;
  t.second = 9;
  EXPECT_EQ(FormatLogLine(t, ""), "| 14:05:09  SPAM | ");
  EXPECT_EQ(FormatLogLine(t, "* Inbound mode"), "| 14:05:09  SPAM | * Inbound mode");
  // The prefix takes 19 characters, so the cut at 128 keeps 109 of the 200 x's; text starting with
  // "! " is kept whole.
  EXPECT_EQ(FormatLogLine(t, std::string(200, 'x')).size(), 128u);
  EXPECT_EQ(FormatLogLine(t, "! " + std::string(200, 'x')).size(), 19u + 202u);  // a warning
  // A one-digit day is padded with a space, which gives two spaces before the 5.
  EXPECT_EQ(FormatLogBanner("Opened", t),
            "|----------------| Opened  5-Mar-1997 14:05:09  ---------------------");
}

}  // namespace
}  // namespace js
