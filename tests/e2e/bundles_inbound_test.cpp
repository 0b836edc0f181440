// Bundle runs of the real binary that must not lose or mis-report mail:
// inbound hand-over with bundles of every awkward kind, a missing or
// foreign inbound directory, failing archivers and missing commands.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A zip bundle in mail/ made of the given packets.
void ZipBundle(ProgramDir& prog, const std::string& bundle_name,
               const std::vector<Member>& packets) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : packets) {
    prog.root().Write("src-" + bundle_name + "/" + name, bytes);
    names.push_back(name);
  }
  prog.root().MakeDir("mail");
  CreateArchive(ZipKit(), prog.Path("src-" + bundle_name), prog.Path("mail/" + bundle_name),
                names);
}

std::string ZipLines() { return ArchiverLines("ZIP", ZipKit().unpack, ZipKit().pack); }

class BundleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KitAvailable(ZipKit())) GTEST_SKIP() << "zip/unzip not installed";
  }
  ProgramDir prog;
  std::string Mail(const std::string& name) { return prog.Path("mail/" + name); }
  // The log keeps whole lines (a terminal cuts screen lines to its width).
  std::string Log() { return prog.root().Read("prog/JUNKSIFT.LOG"); }
};

TEST_F(BundleRun, InboundRunOverBundlesOfEveryKind) {
  prog.WriteConfig(BundleConfig(ZipLines() + "INBOUND " + prog.Path("in") + "\r\n"));
  prog.root().MakeDir("in");
  ZipBundle(prog, "0001F00D.MO0",
            {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})},
             {"0000bbbb.pkt", PacketOf({"Hello B"})}});
  ZipBundle(prog, "0001F00D.TU0", {{"00000099.PKT", EmptyPacketBytes()}});  // all tiny
  ZipBundle(prog, "0001F00D.FR0", {{"0000CCCC.PKT", PacketOf({"Hello C", kJunkSubject})}});
  // A damaged bundle: the archiver fails on it.
  std::string whole = prog.root().Read("mail/0001F00D.FR0");
  const std::string damaged = whole.substr(0, whole.size() / 2);
  prog.root().Write("mail/0001F00D.FR0", damaged);
  prog.root().Write("mail/0001F00D.WE0", "no archive at all");
  prog.root().Write("mail/0001F00D.TH0", "");
  prog.root().Write("mail/README.TXT", "PK not a bundle");
  // An ARJ signature without an UNPACK line: never run as a command, even
  // when the received file is executable.
  prog.root().Write("mail/0001F00D.SA0", "\x60\xEA\ntouch PWNED\n");
  fs::permissions(Mail("0001F00D.SA0"), fs::perms::owner_all);

  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"}, "", prog.Path("mail"));
  EXPECT_EQ(r.exit_code, 4) << r.out;  // some mail was left as it was

  // Handed over: every packet of the good bundles, the tiny one too.
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.Path("in"))),
            (std::vector<std::string>{"Hello A", "Hello B"}));
  EXPECT_EQ(PacketsIn(prog.Path("in")).size(), 3u);
  EXPECT_FALSE(fs::exists(Mail("0001F00D.MO0")));
  EXPECT_FALSE(fs::exists(Mail("0001F00D.TU0")));

  // Kept, each with its line.
  EXPECT_EQ(prog.root().Read("mail/0001F00D.FR0"), damaged);
  EXPECT_TRUE(Contains(Log(), "! Unpack failed, bundle kept: " +
                                  Mail("0001F00D.FR0")))
      << r.out;
  EXPECT_TRUE(Contains(Log(), "! Unknown archive type: " + Mail("0001F00D.WE0")));
  EXPECT_TRUE(Contains(Log(), "! No UNPACK line for ARJ, bundle left alone: " +
                                  Mail("0001F00D.SA0")));
  EXPECT_FALSE(fs::exists(Mail("PWNED")));
  EXPECT_FALSE(fs::exists(prog.prog("TMP/PWNED")));
  EXPECT_TRUE(fs::exists(Mail("0001F00D.TH0")));
  EXPECT_FALSE(Contains(r.out, "0001F00D.TH0"));
  EXPECT_FALSE(Contains(r.out, "README.TXT"));
  EXPECT_FALSE(Contains(r.out, "Could not delete"));
  // Only the junk of the good bundle was filed.
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.prog("SPAMMED"))),
            std::vector<std::string>{kJunkSubject});
}

TEST_F(BundleRun, MissingInboundDirectoryKeepsTheBundle) {
  prog.WriteConfig(BundleConfig(ZipLines() + "INBOUND " + prog.Path("nowhere") + "\r\n"));
  ZipBundle(prog, "0001F00D.MO0",
            {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})},
             {"0000BBBB.PKT", EmptyPacketBytes()}});
  const std::string before = prog.root().Read("mail/0001F00D.MO0");

  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_EQ(r.exit_code, 4) << r.out;  // some mail was left as it was
  EXPECT_TRUE(Contains(Log(), "! 2 PKT not moved to inbound, bundle kept: " +
                                  Mail("0001F00D.MO0")))
      << Log();
  EXPECT_EQ(prog.root().Read("mail/0001F00D.MO0"), before);
  EXPECT_FALSE(fs::exists(prog.Path("nowhere")));
  EXPECT_TRUE(PacketsIn(prog.prog("SPAMMED")).empty());  // still in the kept bundle

  // The next run finds the packets of the kept bundle gone from the work
  // directory and processes the bundle afresh.
  prog.root().MakeDir("nowhere");
  r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.Path("nowhere"))), std::vector<std::string>{"Hello A"});
  EXPECT_EQ(PacketsIn(prog.Path("nowhere")).size(), 2u);
  EXPECT_FALSE(fs::exists(Mail("0001F00D.MO0")));
}

// A packet the filter skips (no message it can find) goes to the inbound
// as it came, so the bundle is deleted and a second run delivers and files
// nothing again; a packet of thousands of messages is filtered like any.
TEST_F(BundleRun, InboundHandsSkippedPacketsOverUnfiltered) {
  prog.WriteConfig(BundleConfig(ZipLines() + "INBOUND " + prog.Path("in") + "\r\n"));
  prog.root().MakeDir("in");
  std::vector<std::string> subjects, hello;
  for (int i = 0; i < 3000; ++i) {
    subjects.push_back(i % 3 == 0 ? kJunkSubject : "Hello " + std::to_string(i));
    if (i % 3 != 0) hello.push_back(subjects.back());
  }
  std::sort(hello.begin(), hello.end());  // as SubjectsOf gives them
  const std::string big = PacketOf(subjects);
  const std::string no_message = PacketHeaderBytes() + "no message here";
  ZipBundle(prog, "0001F00D.MO0",
            {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})},
             {"0000BBBB.PKT", big},
             {"0000CCCC.PKT", no_message}});

  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_FALSE(Contains(Log(), "PKT too big")) << Log();
  EXPECT_TRUE(Contains(Log(), "! No messages in PKTfile, skipping")) << Log();
  EXPECT_FALSE(fs::exists(Mail("0001F00D.MO0"))) << Log();
  const std::vector<Member> in = PacketsIn(prog.Path("in"));
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(SubjectsOf({in[0]}), std::vector<std::string>{"Hello A"});
  EXPECT_EQ(SubjectsOf({in[1]}), hello);
  EXPECT_EQ(in[2].second, no_message);
  EXPECT_EQ(PacketsIn(prog.prog("SPAMMED")).size(), 1001u);

  r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(PacketsIn(prog.Path("in")), in);
  EXPECT_EQ(PacketsIn(prog.prog("SPAMMED")).size(), 1001u);
}

// A tmpfs mounted for the test puts the inbound directory on another file
// system: inbound mode ends at the first packet, with a line, and the bundle
// is repacked in place instead.
TEST_F(BundleRun, InboundOnAnotherFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  prog.root().MakeDir("in");
  if (::mount("tmpfs", prog.Path("in").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{prog.Path("in")};

  prog.WriteConfig(BundleConfig(ZipLines() + "INBOUND " + prog.Path("in") + "\r\n"));
  ZipBundle(prog, "0001F00D.MO0", {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})}});
  ZipBundle(prog, "0001F00D.MO1", {{"0000BBBB.PKT", PacketOf({kJunkSubject, "Hello B"})}});

  RunOutput r = prog.Run({prog.Path("mail/*.*"), "/INBOUND"});
  EXPECT_EQ(r.exit_code, 4) << r.out;  // some mail was left as it was
  EXPECT_TRUE(Contains(Log(), "! Inbound mode off: ")) << r.out;
  EXPECT_TRUE(PacketsIn(prog.Path("in")).empty());
  EXPECT_EQ(SubjectsOf(ExtractArchive(ZipKit(), Mail("0001F00D.MO0"))),
            std::vector<std::string>{"Hello A"});
  EXPECT_EQ(SubjectsOf(ExtractArchive(ZipKit(), Mail("0001F00D.MO1"))),
            std::vector<std::string>{"Hello B"});
}

TEST_F(BundleRun, NormalRunNeverRepacksWhatFailedToUnpack) {
  prog.WriteConfig(BundleConfig(ZipLines() + ArchiverLines("RAR", "7z e -y -ssc- -r", "")));
  ZipBundle(prog, "0001F00D.MO0", {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})}});
  std::string whole = prog.root().Read("mail/0001F00D.MO0");
  const std::string damaged = whole.substr(0, whole.size() - 30);
  prog.root().Write("mail/0001F00D.MO0", damaged);
  // RAR has no PACKER line: outside inbound mode it is not filtered at all.
  const std::string rar = StoredRar({{"0000BBBB.PKT", PacketOf({kJunkSubject})}});
  prog.root().Write("mail/0001F00D.MO1", rar);

  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 4) << r.out;  // some mail was left as it was
  EXPECT_TRUE(Contains(Log(), "! Errorlevel ")) << r.out;
  EXPECT_TRUE(Contains(Log(), "! Unpack failed, bundle kept: " +
                                  Mail("0001F00D.MO0")));
  EXPECT_TRUE(Contains(Log(), "! No PACKER line for RAR, not filtered: " +
                                  Mail("0001F00D.MO1")));
  EXPECT_FALSE(Contains(r.out, "Repacking"));
  EXPECT_EQ(prog.root().Read("mail/0001F00D.MO0"), damaged);
  EXPECT_EQ(prog.root().Read("mail/0001F00D.MO1"), rar);
  EXPECT_TRUE(PacketsIn(prog.prog("SPAMMED")).empty());
}

// A packer that fails: the bundle keeps its junk, so the run says so and
// counts and reports only what really left the mail; the junk's spam
// copies are withdrawn, so no run files them twice.
TEST_F(BundleRun, FailingPackerLeavesTheBundleAndWithdrawsItsCopies) {
  // Packs every bundle but the Tuesday one (which holds 0000BBBB.PKT).
  prog.root().Write("prog/pack", "case \"$*\" in *0000BBBB.PKT*) exit 3;; esac\nexec zip -jq \"$@\"\n");
  prog.root().MakeDir("netmail");
  const std::string config = BundleConfig("NETMAIL " + prog.Path("netmail") + "\r\n");
  prog.WriteConfig(config + ArchiverLines("ZIP", ZipKit().unpack, "sh ../pack"));
  ZipBundle(prog, "0001F00D.MO0", {{"0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject})}});
  ZipBundle(prog, "0001F00D.TU0", {{"0000BBBB.PKT", PacketOf({kJunkSubject, "Hello B"})}});
  const std::string tuesday = prog.root().Read("mail/0001F00D.TU0");

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    RunOutput r = prog.Run({prog.Path("mail/*.*")});
    EXPECT_EQ(r.exit_code, 4) << r.out;
    EXPECT_EQ(prog.root().Read("mail/0001F00D.TU0"), tuesday);
    EXPECT_TRUE(Contains(Log(), "! Repack failed, 1 messages stay in the bundle: " +
                                    Mail("0001F00D.TU0")))
        << Log();
    // Filed once, for the Monday bundle only.
    EXPECT_EQ(PacketsIn(prog.prog("SPAMMED")).size(), 1u);
  }
  EXPECT_EQ(SubjectsOf(ExtractArchive(ZipKit(), Mail("0001F00D.MO0"))),
            std::vector<std::string>{"Hello A"});
  // The first run removed one message, and its netmail report says so.
  std::vector<std::string> reports;
  for (const auto& e : fs::directory_iterator(prog.Path("netmail")))
    reports.push_back(prog.root().Read("netmail/" + e.path().filename().string()));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(Contains(reports[0], "Spam messages removed     :              1")) << reports[0];
  EXPECT_TRUE(Contains(reports[0], "! Repack failed, 1 messages stay in the bundle: "));

  // With a packer that works, the next run removes the junk, once.
  prog.WriteConfig(config + ZipLines());
  EXPECT_EQ(prog.Run({prog.Path("mail/*.*")}).exit_code, 0);
  EXPECT_EQ(SubjectsOf(ExtractArchive(ZipKit(), Mail("0001F00D.TU0"))),
            std::vector<std::string>{"Hello B"});
  EXPECT_EQ(PacketsIn(prog.prog("SPAMMED")).size(), 2u);
}

}  // namespace
}  // namespace js::testing
