// A bundle that carries a symbolic link named like a packet must not make
// the program read, rewrite or pack the file the link points at.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/packet_builder.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

TEST(BundleSymlink, LinkMembersAreNeverFollowed) {
  if (RunCommand("command -v zip && command -v unzip").exit_code != 0) GTEST_SKIP() << "no zip";
  ProgramDir prog;
  prog.WriteConfig("KILLSUBJECT B Buy now\r\nUNPACK ZIP unzip -oCj\r\nPACKER ZIP zip -jq\r\n");
  TempDir& root = prog.root();
  const std::string secret = "root:x:0:0:secret stuff\n";
  root.Write("secret.txt", secret);
  PktMessage junk;
  junk.subject = "Buy now";
  junk.text = "AREA:TEST\rjunk\r";
  PktMessage kept;
  kept.subject = "Hello";
  kept.text = "AREA:TEST\rhello\r";
  root.Write("pack/0a1b2c3d.pkt", MakePacket({kept, junk}));
  std::filesystem::create_symlink(root.Path("secret.txt"), root.Path("pack/zzzzzzzz.pkt"));
  root.MakeDir("mail");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(root.Path("pack")) + " && zip -qy " +
                       ShellQuote(root.Path("mail/0001f00d.mo0")) + " 0a1b2c3d.pkt zzzzzzzz.pkt")
                .exit_code,
            0);

  RunOutput r = prog.Run({root.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Repacking [ZIP]"), std::string::npos) << r.out;
  // The archiver's own output names the link; the program's lines do not.
  EXPECT_EQ(TempDir::ReadFile(prog.prog("JUNKSIFT.LOG")).find("zzzzzzzz"), std::string::npos)
      << r.out;
  EXPECT_EQ(TempDir::ReadFile(root.Path("secret.txt")), secret);
  RunOutput listing = RunCommand("unzip -p " + ShellQuote(root.Path("mail/0001f00d.mo0")));
  EXPECT_EQ(listing.out.find("secret stuff"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(prog.prog("TMP/zzzzzzzz.pkt"))));
}

// An UNPACK line that extracts every member lets a bundle place a link
// named like the program's temporary packet: the rewrite must not write
// through it, and the work directory keeps no link for later runs.
TEST(BundleSymlink, LinkNamedLikeTheTemporaryPacketIsNeverWrittenThrough) {
  if (RunCommand("command -v zip && command -v unzip").exit_code != 0) GTEST_SKIP() << "no zip";
  ProgramDir prog;
  prog.WriteConfig(
      "KILLSUBJECT B Buy now\r\n"
      "UNPACK ZIP sh -c 'unzip -qo -j \"$1\"' sh\r\n"
      "PACKER ZIP zip -jq\r\n");
  TempDir& root = prog.root();
  const std::string victim = "the sysop's precious file\n";
  root.Write("victim.txt", victim);
  PktMessage junk;
  junk.subject = "Buy now";
  PktMessage kept;
  root.Write("pack/0a1b2c3d.pkt", MakePacket({kept, junk}));
  std::filesystem::create_symlink(root.Path("victim.txt"), root.Path("pack/JUNKSIFT.TMP"));
  std::filesystem::create_directory_symlink(root.path(), root.Path("pack/up"));
  root.MakeDir("mail");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(root.Path("pack")) + " && zip -qy " +
                       ShellQuote(root.Path("mail/0001f00d.mo0")) +
                       " JUNKSIFT.TMP up 0a1b2c3d.pkt")
                .exit_code,
            0);

  for (int run = 0; run < 2; ++run) {
    RunOutput r = prog.Run({root.Path("mail/*.*")});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(root.Read("victim.txt"), victim) << r.out;
    for (const auto& e : std::filesystem::directory_iterator(prog.prog("TMP")))
      EXPECT_FALSE(e.is_symlink()) << e.path();
  }
  RunOutput listing = RunCommand("unzip -p " + ShellQuote(root.Path("mail/0001f00d.mo0")) +
                                 " 0a1b2c3d.pkt");
  EXPECT_EQ(listing.out, MakePacket({kept}));
}

}  // namespace
}  // namespace js::testing
