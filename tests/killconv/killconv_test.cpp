// KILLCONV: the line conversion in memory, and the real program over small
// QWIRN.OT files.
#include "killconv/killconv.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;

TEST(ConvertKillLine, TakesTheTextBetweenTheFirstTwoQuotes) {
  struct Case {
    const char* line;
    bool converted;
    const char* output;
  };
  // The marker is matched in either case and anywhere in the line. With no closing quote the text
  // runs to the line's end; with no quote at all the whole line, marker included, becomes the
  // text.
  const Case cases[] = {
      {"/XXX \"Make Money Fast\" more words", true, "KillText    N  Make Money Fast"},
      {"/xxx \"lower marker\"", true, "KillText    N  lower marker"},
      {"word /Xxx \"Mixed\"", true, "KillText    N  Mixed"},
      {"/XXX \"one quote only", true, "KillText    N  one quote only"},
      {"/XXX no quote at all", true, "KillText    N  /XXX no quote at all"},
      {"/XXX \"\" adjacent", true, "KillText    N  "},
      {"/XXX \"a\" \"b\" \"c\"", true, "KillText    N  a"},
      {"\"quoted\" but no marker", false, ""},
      {"/XX \"short marker\"", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ConvertKillLine(c.line, &out), c.converted) << c.line;
    // The output is compared only for converted lines, so what a refused line leaves in out is not
    // pinned down here.
    if (c.converted) {
      EXPECT_EQ(out, c.output) << c.line;
    }
  }
}

TEST(ConvertKillLine, CutsTheResultTo255Characters) {
  std::string out;
  // The fixed start of the result is 15 characters, so 15 + 250 = 265 is cut to 255 and 240 of the
  // letters remain.
  ASSERT_TRUE(ConvertKillLine("/XXX \"" + std::string(250, 'a'), &out));
  EXPECT_EQ(out, "KillText    N  " + std::string(240, 'a'));
}

// Runs the real killconv in dir and returns its output.
testing::RunOutput RunKillConvIn(const TempDir& dir) {
  // The program gets no arguments and works on names relative to the current directory, hence the
  // cd into dir first.
  return RunCommand("cd " + ShellQuote(dir.path()) + " && " + ShellQuote(KILLCONV_BIN));
}

TEST(KillConvProgram, ConvertsMarkedLinesWithEveryLineEnd) {
  TempDir dir;
  // CR LF, CR alone and LF alone end lines; a line longer than 255
  // characters is read as its first 255; Ctrl-Z ends the input.
  std::string longline = "/XXX \"" + std::string(300, 'L') + "\"";
  // The long line is 6 + 300 + 1 = 307 characters. Its first 255 hold 249 letters and no closing
  // quote, and the cut of the result then leaves 240. The rest of it must not turn up as a line of
  // its own.
  dir.Write("QWIRN.OT",
            "[options]\r\n"
            "/XXX \"Make Money Fast\"\r\n"
            "/xxx \"crlf next\"\rSkip me \"not marked\"\n"
            "/Xxx \"after LF\"\r\n" +
                longline +
                "\r\n"
                "/XXX \"last\"\x1a"
                "/XXX \"after ctrl-z\"\r\n");
  testing::RunOutput run = RunKillConvIn(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Converting QWIRN.OT - JUNKSIFT.INC\n");
  // Output lines end in CR LF whatever ended the input line.
  EXPECT_EQ(dir.Read("JUNKSIFT.INC"),
            "KillText    N  Make Money Fast\r\n"
            "KillText    N  crlf next\r\n"
            "KillText    N  after LF\r\n"
            "KillText    N  " + std::string(240, 'L') + "\r\n"
            "KillText    N  last\r\n");
}

TEST(KillConvProgram, EmptyInputGivesAnEmptyFile) {
  TempDir dir;
  dir.Write("QWIRN.OT", "");
  // Old contents show that an empty input still replaces the output, unlike a missing one.
  dir.Write("JUNKSIFT.INC", "old contents\r\n");
  testing::RunOutput run = RunKillConvIn(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Converting QWIRN.OT - JUNKSIFT.INC\n");
  EXPECT_TRUE(dir.Exists("JUNKSIFT.INC"));
  EXPECT_EQ(dir.Read("JUNKSIFT.INC"), "");
}

TEST(KillConvProgram, MissingInputLeavesAnExistingOutputAlone) {
  TempDir dir;
  testing::RunOutput run = RunKillConvIn(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "Converting QWIRN.OT - JUNKSIFT.INC\n");
  EXPECT_FALSE(dir.Exists("JUNKSIFT.INC"));

  // The second run has an output to lose; exit status and message do not tell that the input was
  // missing.
  dir.Write("JUNKSIFT.INC", "KillText    N  kept\r\n");
  run = RunKillConvIn(dir);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("JUNKSIFT.INC"), "KillText    N  kept\r\n");
}

}  // namespace
}  // namespace js
