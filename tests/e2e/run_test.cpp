// Black-box runs of junksift: the run skeleton (usage, configuration,
// walk, log, report file, HIGHEST.DAT) in a temporary program directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Paths come back relative to dir and sorted, because directory iteration has no fixed order.
// Subdirectories are listed as well as files, so a stray TMP or SPAMMED would break an exact
// comparison. The sort goes by byte value: "JUNKSIFT.CFG" stands before "junksift". A missing dir
// makes the iterator throw.
std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A line counts once its "\n" is there; a tail without one is dropped. A "\r" before the "\n"
// stays in the line, so "a\r\nb" gives one entry, "a\r", and callers strip it themselves.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

// A packet header and its terminator: no messages.
std::string EmptyPacket() { return std::string(58, '\0') + std::string(2, '\0'); }

TEST(Run, WithoutParametersShowsUsageAndCreatesNothing) {
  ProgramDir prog;
  RunOutput r = prog.Run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.out, "Syntax  : JUNKSIFT path+mailarchives\n\n"));
  EXPECT_TRUE(Contains(r.out, "Read JUNKSIFT.CFG for more information"));
  // The program itself is the whole content: no log, TMP or SPAMMED was made on the way to the
  // usage text.
  EXPECT_EQ(FilesBelow(prog.prog()), std::vector<std::string>{"junksift"});
  EXPECT_FALSE(Contains(r.out, "\x1b["));  // no colours in a pipe
}

TEST(Run, MissingConfigurationStopsBeforeTouchingAnything) {
  ProgramDir prog;
  prog.root().MakeDir("home");
  // The home directory exists but is empty, so it is the configuration file that is missing, and
  // --home decides where it is looked for.
  RunOutput r = prog.Run({"--home", prog.Path("home"), prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.out, "Error opening " + prog.Path("home/JUNKSIFT.CFG"))) << r.out;
  EXPECT_TRUE(Contains(r.out, "home directory " + prog.Path("home/") + " (--home)"));
  // Both places are checked, since a run that created its files too early could leave them in
  // either the program directory or the home.
  EXPECT_EQ(FilesBelow(prog.prog()), std::vector<std::string>{"junksift"});
  EXPECT_TRUE(FilesBelow(prog.Path("home")).empty());
}

TEST(Run, UnquotedMaskExpandedByTheShellIsExplained) {
  ProgramDir prog;
  prog.WriteConfig("");
  for (const char* dir : {"mail/", "ftn/inbound/"}) {
    // Names from a directory called inbound hold "/INBOUND" too.
    RunOutput r = prog.Run({prog.Path(dir) + "a.pkt", prog.Path(dir) + "b.pkt"});
    // Two names instead of one mask are what the shell passes on after expanding an unquoted *.*.
    // Neither packet is created here: the run must stop on its arguments alone, before it makes a
    // log beside the configuration.
    EXPECT_EQ(r.exit_code, 1) << dir;
    EXPECT_TRUE(Contains(r.out, "Quote the mask")) << r.out;
    EXPECT_EQ(FilesBelow(prog.prog()), (std::vector<std::string>{"JUNKSIFT.CFG", "junksift"}));
  }
}

TEST(Run, WalksTheMailDirectoryAndKeepsTheLog) {
  ProgramDir prog;
  prog.WriteConfig("% nothing to kill\r\n");
  TempDir& root = prog.root();
  // The names mix upper and lower case, and the packets sit at three kinds of place: in the mail
  // directory, in a point directory with eight hex digits before .PNT, and in one whose name is
  // too short. The .flo and the dot file must be passed over.
  root.Write("mail/0A1B2C3D.PKT", EmptyPacket());
  root.Write("mail/22a33b00.pkt", EmptyPacket());
  root.Write("mail/00ec0005.flo", "^/some/file\r\n");
  root.Write("mail/00ECFF9C.PNT/00000007.PKT", EmptyPacket());
  root.Write("mail/abc.pnt/00000008.pkt", EmptyPacket());  // not a point directory
  root.Write("mail/.hidden.pkt", EmptyPacket());
  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // The log keeps 128 characters; without a terminal the screen cuts
  // nothing (RunOnATerminal below for a terminal).
  const std::string mail = prog.Path("mail/");
  std::string log = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
  EXPECT_TRUE(Contains(log, "* Testing: " + prog.Path("mail/*.*")));
  EXPECT_TRUE(Contains(log, "* Unpacked netmail: " + mail + "0A1B2C3D.PKT"));
  EXPECT_TRUE(Contains(log, "* Unpacked netmail: " + mail + "22a33b00.pkt"));
  EXPECT_TRUE(Contains(log, "* Unpacked netmail: " + mail + "00ECFF9C.PNT/00000007.PKT"));
  EXPECT_FALSE(Contains(log, "00000008.pkt"));
  EXPECT_FALSE(Contains(log, "00ec0005.flo"));
  EXPECT_FALSE(Contains(log, ".hidden"));
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\| \d\d:\d\d:\d\d  SPAM \| \* Testing: )")));
  // Lines that open with "| " carry a message and must appear on the screen too, whole. The blank
  // line and the Opened and Closed rulers start differently and are left out of this comparison.
  // The log ends its lines with "\r\n", the piped screen with "\n", hence the cut and the new
  // ending.
  for (const std::string& line : Lines(log)) {
    const std::string text = line.substr(0, line.size() - 1);  // without its "\r"
    if (text.starts_with("| ")) {
      EXPECT_TRUE(Contains(r.out, text + "\n")) << text;
    }
  }
  EXPECT_TRUE(Contains(r.out, "Thank you for using JUNKSIFT"));

  // A new log begins with an empty line, then the ruler with the opening time. The day may be
  // padded with a blank, as in " 5-Mar-1997", which is why its first place accepts a space or a
  // digit.
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^\r\n\|----------------\| Opened [ \d]\d-[A-Z][a-z]{2}-\d{4} \d\d:\d\d:\d\d  -{21}\r\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\|----------------\| Closed .* -{21}\r\n$)")));
  EXPECT_TRUE(Contains(log, "* Unpacked netmail: " + mail + "22a33b00.pkt\r\n"));

  EXPECT_FALSE(fs::exists(prog.prog("REPORT.TXT")));  // nothing removed
  EXPECT_TRUE(fs::is_directory(prog.prog("TMP")));
  // On a first run the file is created with four zero bytes even though no message was removed.
  EXPECT_EQ(TempDir::ReadFile(prog.prog("SPAMMED/HIGHEST.DAT")), std::string(4, '\0'));

  // A second run appends to the log, and keeps the number it read.
  root.Write("prog/SPAMMED/HIGHEST.DAT", std::string("\x39\x00\x00\x00", 4));
  // The explicit length of 4 in the strings around this run is needed: built from the literal
  // alone, the string would end at the first zero byte and hold one character.
  ASSERT_EQ(prog.Run({prog.Path("mail/*.*")}).exit_code, 0);
  std::string log2 = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
  // The first run's log must be an exact prefix of the new one, which proves appending and that no
  // earlier byte was rewritten.
  EXPECT_EQ(log2.substr(0, log.size()), log);
  EXPECT_EQ(TempDir::ReadFile(prog.prog("SPAMMED/HIGHEST.DAT")), std::string("\x39\x00\x00\x00", 4));
}

// On a terminal 60 columns wide, screen lines keep to 59 columns: a
// warning goes on over further lines with every character of its path,
// any other line is cut.  Without a terminal (a pipe) the screen shows
// the log's lines: the warning whole, the other line cut to 128.
TEST(Run, RunOnATerminalKeepsToItsWidthAndWarningsWhole) {
  // script supplies the pseudo terminal and stty sets its width; without either the narrow screen
  // can't be produced.
  if (RunCommand("command -v script && command -v stty").exit_code != 0) {
    GTEST_SKIP() << "script and stty needed";
  }
  ProgramDir prog;
  prog.WriteConfig("");
  // With 110 filler characters the warning is longer than the 60 columns and also longer than the
  // log's usual 128, so both ways of keeping it whole are put to the test.
  const std::string missing = prog.Path("no-such-" + std::string(110, 'x')) + "/";
  const std::string mask = missing + "*.*";
  const std::string warning = "! Mail directory not found: " + missing;
  const std::string testing = "* Testing: " + mask;

  const std::string command =
      "stty cols 60; " + ShellQuote(prog.prog("junksift")) + " " + ShellQuote(mask);
  // The typescript goes to /dev/null and the screen is taken from script's standard output.
  // NO_COLOR asks for plain text, since colour sequences would count as characters in the width
  // checks below.
  RunOutput r = RunCommand("NO_COLOR=1 script -qec " + ShellQuote(command) + " /dev/null");
  std::vector<std::string> screen;
  for (std::string line : Lines(r.out)) {
    // The terminal turns "\n" into "\r\n", and the extra "\r" must not count as a column.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    screen.push_back(line);
  }
  size_t at = 0;
  while (at < screen.size() && !Contains(screen[at], "SPAM | ! ")) ++at;
  ASSERT_LT(at, screen.size()) << r.out;
  std::string joined;
  // The prefix "| hh:mm:ss  SPAM | " is 19 characters long. Rows are joined with nothing between
  // them until prefix and warning are complete, so a character lost or added at a break makes the
  // comparison after the loop fail.
  for (size_t i = at; i < screen.size() && joined.size() < 19 + warning.size(); ++i) {
    EXPECT_LE(screen[i].size(), 59u) << screen[i];
    joined += screen[i];
  }
  EXPECT_EQ(joined.substr(19), warning) << r.out;
  const std::string shown_testing = "| 00:00:00  SPAM | " + testing;
  // The first 10 characters, "| 00:00:00", are skipped because the real time differs. The next 48
  // must match, then comes one blank and the line end: 10 + 48 + 1 = 59 columns.
  EXPECT_TRUE(Contains(r.out, shown_testing.substr(10, 59 - 10 - 1) + " \r\n")) << r.out;

  r = prog.Run({mask});
  EXPECT_EQ(r.exit_code, 4) << r.out;
  // Of the 128 characters the prefix takes 19, which leaves 109 for the text of an ordinary line.
  const std::string testing_cut = testing.substr(0, 128 - 19);
  EXPECT_TRUE(Contains(r.out, "SPAM | " + warning + "\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "SPAM | " + testing_cut + "\n")) << r.out;
  const std::string log = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
  EXPECT_TRUE(Contains(log, "SPAM | " + warning + "\r\n")) << log;
  EXPECT_TRUE(Contains(log, "SPAM | " + testing_cut + "\r\n")) << log;
}

TEST(Run, RelativeMaskIsTakenFromTheProgramDirectory) {
  ProgramDir prog;
  prog.WriteConfig("");
  prog.root().Write("prog/in/0A1B2C3D.PKT", EmptyPacket());
  prog.root().Write("elsewhere/in/FFFFFFFF.PKT", EmptyPacket());
  // The directory elsewhere/in holds a packet that fits the same mask. Its different name would
  // give away a mask resolved there instead of in the program directory.
  RunOutput r = prog.Run({"in/*.pkt"}, "", prog.Path("elsewhere"));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")),
                       "* Unpacked netmail: " + prog.prog("in/0A1B2C3D.PKT")));
  EXPECT_FALSE(Contains(r.out, "FFFFFFFF"));
}

TEST(Run, MaskWithoutStarSkipsPointDirectories) {
  ProgramDir prog;
  prog.WriteConfig("");
  prog.root().Write("mail/0A1B2C3D.PKT", EmptyPacket());
  prog.root().Write("mail/00ECFF9C.PNT/00000007.PKT", EmptyPacket());
  // The question marks do fit "00ECFF9C.PNT", which has eight characters, a dot and three more. So
  // the point directory is skipped for want of a star, not because its name fails to match.
  RunOutput r = prog.Run({prog.Path("mail/????????.???")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")),
                       "* Unpacked netmail: " + prog.Path("mail/0A1B2C3D.PKT")));
  EXPECT_FALSE(Contains(r.out, "00000007"));
}

// In inbound mode a bare packet goes to the inbound, also one the filter
// skipped (here: no message it can find), as it came.
TEST(Run, InboundModeHandsBarePacketsOverSkippedOnesToo) {
  ProgramDir prog;
  prog.WriteConfig("INBOUND " + prog.Path("in") + "\r\n");
  prog.root().MakeDir("in");
  // The header has its 58 bytes, but "garbage" stands where a message or the two zero bytes of the
  // terminator should follow.
  const std::string skipped = std::string(58, '\0') + "garbage";
  prog.root().Write("mail/0A1B2C3D.PKT", skipped);
  // The switch is given in lower case here, so its case must not matter.
  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/inbound"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "* Inbound mode"));
  EXPECT_TRUE(Contains(r.out, "skipping")) << r.out;
  EXPECT_FALSE(fs::exists(prog.Path("mail/0A1B2C3D.PKT")));
  EXPECT_EQ(prog.root().Read("in/0A1B2C3D.PKT"), skipped);
}

TEST(Run, LogThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  ProgramDir prog;
  prog.WriteConfig("LOGFILE no/such/dir/JUNKSIFT.LOG\r\n");
  prog.root().Write("mail/0A1B2C3D.PKT", EmptyPacket());
  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  // The status reports the missing log, while the last check shows that the packet was still
  // visited. The relative LOGFILE is resolved against the program directory, and its missing
  // parent directories are not created.
  ASSERT_EQ(r.exit_code, 4) << r.out;
  EXPECT_TRUE(Contains(r.out, "Could not create logfile : " + prog.prog("no/such/dir/JUNKSIFT.LOG")));
  EXPECT_TRUE(Contains(r.out, "! Log not written: "));
  EXPECT_TRUE(Contains(r.out, "* Unpacked netmail: "));
}

}  // namespace
}  // namespace js::testing
