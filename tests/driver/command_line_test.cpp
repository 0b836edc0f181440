// JUNKSIFT's command line and the choice of its home directory, in memory.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "driver/check.h"
#include "driver/home.h"

namespace js {
namespace {

// Checks the way from JUNKSIFT's arguments to its home directory and configuration file, and the
// lines it reports about them. ParseCommandLine fills a CommandLine or gives problems; ChooseHome
// picks a directory and records its source, and ConfigFilePath and CannotEnterHomeLines work from
// that result. The report tests pass ready-made problems and table sizes to CheckReportLines. The
// inputs are plain values set by the tests, so the directories named need not exist. Contains
// finds a fragment in whichever line holds it, which leaves a message's position and remaining
// wording free.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST(CommandLine, TakesOptionsBeforeTheMask) {
  // This one CommandLine serves every parse below, so each call must also clear what the call
  // before it set.
  CommandLine cl;
  std::vector<std::string> problems;
  ASSERT_TRUE(ParseCommandLine({"--home", "h", "--config=c.cfg", "--quiet", "--dry-run",
                                "/mail/*.*", "/inbound"},
                               &cl, &problems));
  // An option's value may be the next word, as for --home, or follow an equals sign, as for
  // --config.
  EXPECT_EQ(cl.home, "h");
  EXPECT_EQ(cl.config, "c.cfg");
  EXPECT_TRUE(cl.quiet);
  EXPECT_TRUE(cl.dry_run);
  EXPECT_FALSE(cl.check);
  EXPECT_EQ(cl.params, (std::vector<std::string>{"/mail/*.*", "/inbound"}));

  ASSERT_TRUE(ParseCommandLine({"--stats", "--days", "30"}, &cl, &problems));
  EXPECT_TRUE(cl.stats);
  EXPECT_EQ(cl.stats_days, 30);
  ASSERT_TRUE(ParseCommandLine({"--stats"}, &cl, &problems));
  // Back to 7, not the 30 of the parse before: without --days the default must be put in again.
  EXPECT_EQ(cl.stats_days, 7);

  ASSERT_TRUE(ParseCommandLine({"--check"}, &cl, &problems));
  EXPECT_TRUE(cl.check);
  EXPECT_TRUE(cl.params.empty());
  // The switch may stand inside a longer word, in any case.
  EXPECT_TRUE(ParseCommandLine({"/m/*.pkt", "x/Inbound-mode"}, &cl, &problems));
  // --explain takes any number of files, which are no mask.
  ASSERT_TRUE(
      ParseCommandLine({"-v", "--explain", "/m/a.pkt", "/m/b.pkt", "c.mo1"}, &cl, &problems));
  EXPECT_TRUE(cl.explain);
  EXPECT_TRUE(cl.verbose);
  EXPECT_EQ(cl.params, (std::vector<std::string>{"/m/a.pkt", "/m/b.pkt", "c.mo1"}));
  // Help wins over anything else on the line.
  ASSERT_TRUE(ParseCommandLine({"--help", "/m/a.pkt", "/INBOUD"}, &cl, &problems));
  EXPECT_TRUE(cl.help);
}

// Each row must return false and give a message holding the fragment. Day counts run from 1 to
// 3660, so 0 and 99999 fall outside, and 7x fails for its trailing letter although it starts with
// a number.
TEST(CommandLine, RefusesWordsThatCannotBeMeant) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--frobnicate", "/m/*.*"}, "unknown option --frobnicate"},
      {{"/m/*.*", "/INBOUD"}, "unknown switch /INBOUD"},
      {{"/m/a.pkt", "/inboud"}, "unknown switch /inboud"},
      {{"/m/*.*", "--dry-run"}, "options go before the mask: --dry-run"},
      {{"/m/*.pkt", "extra"}, "unknown parameter extra"},
      {{"/m/a.pkt", "/m/b.pkt"}, "Quote the mask"},  // the shell expanded it
      {{"--check", "--dry-run"}, "do not go together"},
      {{"--home"}, "option --home needs a value"},
      {{"--explain"}, "--explain needs the packets or bundles"},
      {{"--explain", "--check", "a.pkt"}, "--explain goes with neither"},
      {{"--days", "3"}, "--days goes with --stats"},
      {{"--stats", "--days", "0"}, "--days needs a number of days from 1 to 3660: 0"},
      {{"--stats", "--days", "7x"}, "--days needs a number"},
      {{"--stats", "--days", "99999"}, "--days needs a number"},
      {{"--stats", "/m/*.*"}, "--stats takes no mask"},
      {{"--stats", "--check"}, "--stats takes no mask"},
  };
  for (const Case& c : cases) {
    CommandLine cl;
    std::vector<std::string> problems;
    EXPECT_FALSE(ParseCommandLine(c.args, &cl, &problems)) << c.says;
    // The streamed problems.at(0) is evaluated only when the check fails; with no message at all
    // it throws instead of reading past the end.
    EXPECT_TRUE(Contains(problems, c.says)) << c.says << ": " << problems.at(0);
  }
}

// Sources are added from the weakest to the strongest while the earlier ones stay set, so each
// changed answer shows the new source overriding those below it. The directory comes back with one
// closing slash whether or not the input had it.
TEST(ChooseHome, OptionThenEnvironmentThenProgramDirectoryThenDefault) {
  HomeInputs in;
  in.start_dir = "/start/";
  in.program_dir = "/usr/bin/";
  in.installed_default = "/var/lib/junksift";
  EXPECT_EQ(ChooseHome(in).dir, "/var/lib/junksift/");
  EXPECT_EQ(ChooseHome(in).source, "installed default");
  in.program_dir_has_config = true;
  EXPECT_EQ(ChooseHome(in).dir, "/usr/bin/");
  in.env = "spool/js";  // relative: from the start directory
  EXPECT_EQ(ChooseHome(in).dir, "/start/spool/js/");
  EXPECT_EQ(ChooseHome(in).source, "JUNKSIFT_HOME");
  in.option = "/var/spool/ftn/junksift/";
  const Home home = ChooseHome(in);
  EXPECT_EQ(home.dir, "/var/spool/ftn/junksift/");
  EXPECT_EQ(home.source, "--home");

  EXPECT_EQ(ConfigFilePath("/start/", "", home), "/var/spool/ftn/junksift/JUNKSIFT.CFG");
  // A relative configuration path is resolved from the start directory, not from the home:
  // /start/../etc/js.cfg becomes /etc/js.cfg.
  EXPECT_EQ(ConfigFilePath("/start/", "../etc/js.cfg", home), "/etc/js.cfg");
}

// A home that cannot be entered is named with where it came from; the
// installed default, taken because no JUNKSIFT.CFG was beside the
// program, names that missing file too.
TEST(ChooseHome, CannotEnterTheInstalledDefaultNamesTheConfigMissingBesideTheProgram) {
  HomeInputs in;
  in.start_dir = "/start/";
  in.program_dir = "/opt/js/";
  in.installed_default = "/var/lib/junksift";
  const std::vector<std::string> lines = CannotEnterHomeLines(ChooseHome(in));
  EXPECT_EQ(lines.at(0), "No JUNKSIFT.CFG beside the program: /opt/js/JUNKSIFT.CFG");
  EXPECT_EQ(lines.at(1), "Cannot enter the home directory /var/lib/junksift/ (installed default)");

  // With a configuration beside the program, /opt/js/ itself becomes the home, so a line calling
  // that file missing would be false.
  in.program_dir_has_config = true;  // the program directory is the home
  EXPECT_FALSE(Contains(CannotEnterHomeLines(ChooseHome(in)), "beside the program"));
  in.option = "/srv/js";
  const std::vector<std::string> named = CannotEnterHomeLines(ChooseHome(in));
  EXPECT_EQ(named.at(0), "Cannot enter the home directory /srv/js/ (--home)");
  EXPECT_FALSE(Contains(named, "beside the program"));
}

TEST(CheckReport, ProblemsWithLineNumbersThenTableCounts) {
  Configuration config;
  // The report needs only the table sizes, so the rules stay empty. Sizes of 50 and 100000 show
  // the alignment: each count ends in column 19, whatever the length of the keyword or the number.
  config.kill_from.resize(50);
  config.kill_text.resize(100000);
  const std::vector<std::string> lines =
      CheckReportLines("/etc/js.cfg", {{2, "unknown keyword KILFROM"}, {2, "more"}, {9, "x"}},
                       config);
  // The closing line counts lines, not reasons: entries for 2, 2 and 9 give 2.
  const std::vector<std::string> expected = {
      "/etc/js.cfg:2: unknown keyword KILFROM",
      "/etc/js.cfg:2: more",
      "/etc/js.cfg:9: x",
      "KILLFROM         50 of 100000",
      "KILLTO            0 of 100000",
      "KILLSUBJECT       0 of 100000",
      "AREAKILL          0 of 100000",
      "KILLKLUDGE        0 of 100000",
      "KILLTEXT     100000 of 100000",
      "KILLADDR          0 of 100000",
      "KILLTOADDR        0 of 100000",
      "KEEPFROM          0 of 100000",
      "KEEPADDR          0 of 100000",
      "KEEPAREA          0 of 100000",
      "FLOODLIMIT        0 of 1000",
      "CROSSPOST         0 of 1000",
      "/etc/js.cfg: 2 lines not taken as written",
  };
  EXPECT_EQ(lines, expected);
  // KILLTEXT is still full here, yet the report ends well: a table at its capacity does not count
  // as a problem.
  EXPECT_EQ(CheckReportLines("/etc/js.cfg", {}, config).back(), "/etc/js.cfg: every line taken");
  EXPECT_EQ(NotTakenLine(3), "! 3 configuration lines not taken; see junksift --check");
}

}  // namespace
}  // namespace js
