// Failures that used to pass in silence: each now says so in one line
// and in the exit status (1 usage, 2 configuration, 4 mail left).
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST(RunStatus, SilentFailuresSpeak) {
  struct Case {
    const char* what;
    std::string config;
    std::string mask;  // below the temporary root
    int status;
    std::string line;  // on the screen
  } cases[] = {
      {"mask names a directory", "", "mail", 1, "! The mask names a directory: did you mean '"},
      {"... with a slash", "", "mail/", 1, "! The mask names a directory: did you mean '"},
      {"missing mail directory", "", "nomail/*.*", 4, "! Mail directory not found: "},
      {"missing NETMAIL directory", "NETMAIL nonet\r\n", "mail/*.*", 4,
       "! NETMAIL directory not found: "},
      {"nothing wrong", "", "mail/*.*", 0, "* Testing: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDir prog;
    prog.WriteConfig(c.config);
    prog.root().MakeDir("mail");
    RunOutput r = prog.Run({prog.Path(c.mask)});
    EXPECT_EQ(r.exit_code, c.status) << r.out;
    EXPECT_TRUE(Contains(r.out, c.line)) << r.out;
  }
  // The hint shows the mask to use.
  ProgramDir prog;
  prog.WriteConfig("");
  prog.root().MakeDir("mail");
  EXPECT_TRUE(Contains(prog.Run({"../mail"}).out, "did you mean '" + prog.Path("mail") + "/*.*'?"));
}

// JUNKSIFT.CFG is only read: one the mail user may read but not write
// works; one it may not read is "unreadable", not "missing".
TEST(RunStatus, ConfigurationIsOpenedForReadingOnly) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv";
  ProgramDir prog;
  prog.root().MakeDir("mail");
  fs::permissions(prog.root().path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  ASSERT_EQ(::chown(prog.prog().c_str(), kOtherUid, kOtherUid), 0);
  ASSERT_EQ(::chown(prog.Path("mail").c_str(), kOtherUid, kOtherUid), 0);
  prog.WriteConfig("% root's, read-only\r\n");  // owned by root

  fs::permissions(prog.prog("JUNKSIFT.CFG"), fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
  RunOutput r = prog.Run({prog.Path("mail/*.*")}, AsOtherUser());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(Contains(r.out, "Error opening ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "* Testing: ")) << r.out;

  fs::permissions(prog.prog("JUNKSIFT.CFG"), fs::perms::owner_read | fs::perms::owner_write);
  r = prog.Run({prog.Path("mail/*.*")}, AsOtherUser());
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_TRUE(Contains(r.out, "! Cannot read " + prog.prog("JUNKSIFT.CFG") + ": Permission denied"))
      << r.out;
  EXPECT_FALSE(Contains(r.out, "Error opening ")) << r.out;
}

// Run as the mail user, a packet or bundle it may not change (root's) is
// left as it is with one line naming it and why; the walk goes on.
TEST(RunStatus, FilesThatCannotBeChangedAreSkipped) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv";
  ProgramDir prog;
  prog.WriteConfig("KILLFROM B Spammer\r\n");
  PktMessage ham, spam;
  spam.from = "Spammer";
  const std::string packet = MakePacket({ham, spam});
  prog.root().Write("mail/a.pkt", packet);
  prog.root().Write("mail/b.pkt", packet);             // root's, 0644
  prog.root().Write("mail/0001f00d.mo0", "PK bundle");  // root's, 0644
  fs::permissions(prog.root().path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  for (const std::string& path : {prog.prog(), prog.Path("mail"), prog.Path("mail/a.pkt")}) {
    ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
  }

  RunOutput r = prog.Run({prog.Path("mail/*.*")}, AsOtherUser());
  EXPECT_EQ(r.exit_code, 4) << r.out;
  const std::string log = prog.root().Read("prog/JUNKSIFT.LOG");
  EXPECT_EQ(prog.root().Read("mail/a.pkt"), MakePacket({ham})) << log;
  EXPECT_EQ(prog.root().Read("mail/b.pkt"), packet);
  EXPECT_EQ(prog.root().Read("mail/0001f00d.mo0"), "PK bundle");
  EXPECT_TRUE(Contains(log, "! Packet left as it is (Permission denied): " +
                                prog.Path("mail/b.pkt")))
      << log;
  EXPECT_TRUE(Contains(log, "! Bundle left as it is (Permission denied): " +
                                prog.Path("mail/0001f00d.mo0")))
      << log;
  EXPECT_FALSE(Contains(r.out, "Runtime error"));
}

}  // namespace
}  // namespace js::testing
