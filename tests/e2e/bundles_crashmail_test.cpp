// CrashMail as the independent judge of a repacked bundle: it unpacks the
// bundle with its own unpacker and tosses exactly the kept messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/crashmail.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

// Tosses the bundle with crashmail; returns the subjects of the messages
// it stored in the echo area (anything in the bad area is marked), and its
// log in *log.
std::vector<std::string> TossBundle(const std::string& bundle, std::string* log) {
  TempDir dir;
  WriteCrashMailConfig(dir, "TEST", "PACKER \"ZIP\" \"zip -j %a %f\" \"unzip -j %a\" \"PK\"\n");
  fs::copy_file(bundle, dir.Path("in/" + fs::path(bundle).filename().string()));
  *log = CrashMailToss(dir);
  std::vector<std::string> subjects;
  for (const TossedMessage& m : TossedMessages(dir)) {
    if (m.bytes.size() < 144) continue;
    std::string subject = m.bytes.substr(72, 72);
    subject = subject.substr(0, subject.find('\0'));
    subjects.push_back(m.area == "msg/echo" ? subject : m.area + ":" + subject);
  }
  std::sort(subjects.begin(), subjects.end());
  return subjects;
}

TEST(BundlesCrashMail, TossesTheKeptMessagesOfARepackedBundle) {
  if (!HaveProgram("crashmail") || !KitAvailable(DemoArchivers().front()))
    GTEST_SKIP() << "crashmail or zip/unzip not installed";
  const ArchiverKit zip = DemoArchivers().front();
  ProgramDir prog;
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", zip.unpack, zip.pack)));
  prog.root().Write("src/0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject, "Hello B"}));
  prog.root().Write("src/0000bbbb.pkt", PacketOf({kJunkSubject, "Hello C"}));
  prog.root().MakeDir("mail");
  const std::string bundle = prog.Path("mail/0001F00D.MO0");
  ASSERT_EQ(CreateArchive(zip, prog.Path("src"), bundle, {"0000AAAA.PKT", "0000bbbb.pkt"})
                .exit_code,
            0);
  ASSERT_EQ(prog.Run({prog.Path("mail/*.*")}).exit_code, 0);

  std::string log;
  EXPECT_EQ(TossBundle(bundle, &log),
            (std::vector<std::string>{"Hello A", "Hello B", "Hello C"}))
      << log;
}

// Members stored with directory paths are unpacked flat: the repacked
// bundle holds each kept message once, no old member with its junk, the
// member that is no packet, and nothing escaped the work directory.
TEST(BundlesCrashMail, MembersStoredWithPathsLeaveNoOldCopy) {
  if (!HaveProgram("crashmail") || !KitAvailable(DemoArchivers().front()))
    GTEST_SKIP() << "crashmail or zip/unzip not installed";
  const ArchiverKit zip = DemoArchivers().front();
  ProgramDir prog;
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", zip.unpack, zip.pack)));
  const std::string bundle = prog.Path("mail/0001F00D.MO0");
  prog.root().Write("mail/0001F00D.MO0",
                    StoredZip({{"sub/dir/33333333.pkt", PacketOf({"Hello A", kJunkSubject})},
                               {"../../0000bbbb.pkt", PacketOf({kJunkSubject, "Hello B"})},
                               {"docs/README.TXT", "not mail\r\n"},
                               {"0000AAAA.PKT", PacketOf({"Hello C", kJunkSubject})}}));
  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  std::string log;
  EXPECT_EQ(TossBundle(bundle, &log),
            (std::vector<std::string>{"Hello A", "Hello B", "Hello C"}))
      << log;
  EXPECT_EQ(RunCommand("unzip -Z1 " + ShellQuote(bundle)).out,
            "0000AAAA.PKT\n0000bbbb.pkt\n33333333.pkt\nREADME.TXT\n");
  for (const std::string& dir : {prog.root().path(), prog.prog(), prog.Path("mail")})
    EXPECT_FALSE(fs::exists(dir + "/0000bbbb.pkt")) << dir;
  EXPECT_EQ(PacketsIn(prog.prog("SPAMMED")).size(), 3u);
}

}  // namespace
}  // namespace js::testing
