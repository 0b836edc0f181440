// The real programs' options and home directory: help, version and usage
// errors, a run as the mail user from a read-only program directory with
// the home elsewhere, --config, --quiet, and KILLCONV's --home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string SpamPacket() {
  PktMessage spam, ham;
  spam.from = "Spammer";
  spam.text = "Buy now\r";
  ham.from = "Friend";
  ham.text = "Hello\r";
  return MakePacket({ham, spam});
}

TEST(Options, HelpVersionAndUsageErrorsTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: junksift [OPTION]... MASK [/INBOUND]"},
      {{"-h"}, 0, "--dry-run"},
      {{"--version"}, 0, "junksift 1.5"},
      {{"--hmoe", "x", "*.*"}, 1, "junksift: unknown option --hmoe"},
      {{"/m/*.*", "/INBOUD"}, 1, "unknown switch /INBOUD (the only switch is /INBOUND)"},
      {{"/m/*.*", "--quiet"}, 1, "options go before the mask: --quiet"},
      {{"--quiet"}, 1, "junksift: no mask given"},
  };
  for (const Case& c : cases) {
    ProgramDir prog;
    prog.WriteConfig("");
    RunOutput r = prog.Run(c.args);
    EXPECT_EQ(r.exit_code, c.status) << c.says << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
    EXPECT_FALSE(Contains(r.out, "JUNKSIFT 1.5  -")) << "no banner: " << c.says;
    EXPECT_EQ(NamesIn(prog.prog()), (std::vector<std::string>{"JUNKSIFT.CFG", "junksift"}));
  }
}

// The installed layout: the program in a directory nobody may write to,
// run as the mail user (here: nobody) with its home under the mail spool.
TEST(Home, MailUserRunsFromReadOnlyProgramDirectoryWithHomeElsewhere) {
  ProgramDir prog;
  TempDir& root = prog.root();
  root.Write("spool/junksift/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
  root.Write("spool/inb/0a1b2c3d.pkt", SpamPacket());
  root.Write("etc/other.cfg", "KILLFROM B Friend\r\n");
  // etc/other.cfg stays root's: a configuration is only ever read.
  ASSERT_EQ(RunCommand("chown -R 65534:65534 " + ShellQuote(prog.Path("spool")) + " && chmod 755 " +
                       ShellQuote(root.path()) + " && chmod 555 " + ShellQuote(prog.prog()))
                .exit_code,
            0);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

  // JUNKSIFT_HOME, and a relative mask taken from the home directory.
  RunOutput r = prog.Run({"../inb/*.pkt"},
                         "JUNKSIFT_HOME=" + ShellQuote(prog.Path("spool/junksift")) + " " + as_nobody);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "Moved to     : SPAMMED/00000001.PKT")) << r.out;
  EXPECT_TRUE(root.Exists("spool/junksift/SPAMMED/00000001.PKT"));
  EXPECT_TRUE(Contains(root.Read("spool/junksift/JUNKSIFT.LOG"), "Deleted message 2"));
  EXPECT_EQ(NamesIn(prog.prog()), std::vector<std::string>{"junksift"});

  // --home wins over JUNKSIFT_HOME; --config names another file, taken
  // from the directory the program was started in.
  root.Write("spool/inb/0a1b2c3e.pkt", SpamPacket());
  ASSERT_EQ(RunCommand("chown 65534:65534 " + ShellQuote(prog.Path("spool/inb/0a1b2c3e.pkt"))).exit_code, 0);
  r = prog.Run({"--home", "spool/junksift", "--config", "etc/other.cfg", prog.Path("spool/inb/*e.pkt")},
               "JUNKSIFT_HOME=/nonexistent " + as_nobody);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(root.Read("spool/junksift/JUNKSIFT.LOG"), "0a1b2c3e.pkt : Deleted message 1"));  // the Friend rule
  EXPECT_TRUE(root.Exists("spool/junksift/SPAMMED/00000002.PKT"));
  EXPECT_EQ(NamesIn(prog.prog()), std::vector<std::string>{"junksift"});
  RunCommand("chmod 755 " + ShellQuote(prog.prog()));
}

TEST(Home, MissingHomeDirectoryIsAClearError) {
  ProgramDir prog;
  RunOutput r = prog.Run({"--home", prog.Path("no/such/home"), prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "Cannot enter the home directory " + prog.Path("no/such/home/")));
  EXPECT_EQ(NamesIn(prog.prog()), std::vector<std::string>{"junksift"});
}

// Copied somewhere without its JUNKSIFT.CFG, where no installed default
// home exists either: the message names both places it looked.
TEST(Home, NoConfigBesideTheProgramAndNoDefaultHomeNamesBoth) {
  ProgramDir prog;
  const std::string help = prog.Run({"--help"}).out;
  const size_t at = help.find("holds JUNKSIFT.CFG, else ");
  ASSERT_NE(at, std::string::npos) << help;
  const size_t from = at + std::string("holds JUNKSIFT.CFG, else ").size();
  const std::string default_home = help.substr(from, help.find('\n', from) - from);
  if (fs::exists(default_home)) GTEST_SKIP() << default_home << " exists here";

  RunOutput r = prog.Run({prog.Path("mail/*.*")}, "env -u JUNKSIFT_HOME");
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "No JUNKSIFT.CFG beside the program: " + prog.prog("JUNKSIFT.CFG")))
      << r.out;
  EXPECT_TRUE(
      Contains(r.out, "Cannot enter the home directory " + default_home + "/ (installed default)"))
      << r.out;
  EXPECT_EQ(NamesIn(prog.prog()), std::vector<std::string>{"junksift"});
}

TEST(Options, QuietWritesNothingButKeepsTheLog) {
  ProgramDir prog;
  prog.WriteConfig("KILLFROM B Spammer\r\n");
  prog.root().Write("mail/0a1b2c3d.pkt", SpamPacket());
  RunOutput r = prog.Run({"--quiet", prog.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")), "Deleted message 2"));

  // Errors still show.
  r = prog.Run({"--quiet", "--config", "missing.cfg", prog.Path("mail/*.*")});
  EXPECT_TRUE(Contains(r.out, "Error opening " + prog.Path("missing.cfg"))) << r.out;
}

// The typos a sysop made, each found with its line number; a run with
// them goes on and says once that lines were not taken.
TEST(Check, FindsEachTypoWithItsLineNumber) {
  ProgramDir prog;
  std::string cfg = "% rules\r\nKILFROM N Spam King\r\nKILLFROM Spam King\r\n";
  for (int i = 1; i <= 49; ++i) cfg += "KILLFROM B Name " + std::to_string(i) + "\r\n";
  cfg += "KILLADDR B 2:5020\r\n";  // line 53: a mask that names no address
  prog.WriteConfig(cfg);
  const std::string path = prog.prog("JUNKSIFT.CFG");

  RunOutput r = prog.Run({"--check"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.out, path + ":2: unknown keyword KILFROM (nearest: KILLFROM)")) << r.out;
  EXPECT_TRUE(Contains(r.out, path + ":3: unknown scope word SPAM, taken as B (both)"));
  EXPECT_TRUE(Contains(r.out, path + ":53: ")) << r.out;
  EXPECT_TRUE(Contains(r.out, ": rule left out\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "KILLFROM         50 of 100000"));
  EXPECT_TRUE(Contains(r.out, path + ": 3 lines not taken as written"));
  EXPECT_EQ(NamesIn(prog.prog()), (std::vector<std::string>{"JUNKSIFT.CFG", "junksift"}));

  prog.root().Write("mail/0a1b2c3d.pkt", SpamPacket());
  r = prog.Run({prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 0);
  // The reader's lines are counted; the mask is named on its own line.
  EXPECT_TRUE(Contains(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")),
                       "SPAM | ! 2 configuration lines not taken; see junksift --check\r\n"));
  EXPECT_TRUE(
      Contains(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")), "SPAM | ! Configuration line 53: "));

  prog.WriteConfig("KILLFROM N Spam King\r\n");
  r = prog.Run({"--check"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, path + ": every line taken"));
  r = prog.Run({"--check", "--config", "missing.cfg"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.out, "Error opening " + prog.Path("missing.cfg"))) << r.out;
}

TEST(KillConv, HomeOptionConvertsInThatDirectory) {
  TempDir dir;
  dir.Write("home/QWIRN.OT", "/XXX \"Make Money Fast\"\r\n");
  RunOutput r = RunCommand(ShellQuote(KILLCONV_BIN) + " --home " + ShellQuote(dir.Path("home")));
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir.Read("home/JUNKSIFT.INC"), "KillText    N  Make Money Fast\r\n");

  r = RunCommand(ShellQuote(KILLCONV_BIN) + " --home " + ShellQuote(dir.Path("nowhere")));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, "killconv: cannot enter the directory")) << r.out;
  r = RunCommand(ShellQuote(KILLCONV_BIN) + " --bogus");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, "killconv: unknown option --bogus")) << r.out;
  EXPECT_TRUE(Contains(RunCommand(ShellQuote(KILLCONV_BIN) + " --version").out, "killconv 1.5"));
}

}  // namespace
}  // namespace js::testing
