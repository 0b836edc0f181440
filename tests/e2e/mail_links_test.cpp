// Packets and bundles that are symbolic links: followed to a target inside
// the mail directory tree (rewritten or repacked there, the link staying a
// link), left alone with one "! " line when the target lies outside it,
// and a file met under two names handled once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "bundles/bundle_mail.h"
#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(MailLinks, FollowedInsideTheMailTreeOnlyAndNeverReplaced) {
  const ArchiverKit zip = DemoArchivers().front();
  if (!KitAvailable(zip)) GTEST_SKIP() << "zip/unzip not installed";
  ProgramDir prog;
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", zip.unpack, zip.pack)));
  TempDir& root = prog.root();
  // Targets inside the tree (mail/store is no point directory, so the
  // walk meets them only through the links) and outside it.
  root.Write("mail/store/in.pkt", PacketOf({"In A", kJunkSubject}));
  root.Write("mail/x.pkt", PacketOf({"Twice A", kJunkSubject}));
  root.Write("outside/real.pkt", PacketOf({"Out A", kJunkSubject}));
  root.Write("src/0000AAAA.PKT", PacketOf({"Bundled A", kJunkSubject}));
  ASSERT_EQ(CreateArchive(zip, root.Path("src"), root.Path("mail/store/b.zip"), {"0000AAAA.PKT"})
                .exit_code,
            0);
  fs::copy_file(root.Path("mail/store/b.zip"), root.Path("outside/o.zip"));
  ::chmod(root.Path("mail/store/in.pkt").c_str(), 0640);
  ::chmod(root.Path("mail/store/b.zip").c_str(), 0604);
  const std::vector<std::pair<std::string, std::string>> links = {
      {"mail/y.pkt", "store/in.pkt"},              // inside
      {"mail/0001f00d.mo0", "store/b.zip"},        // inside
      {"mail/w.pkt", "x.pkt"},                     // inside, met by the walk too
      {"mail/z.pkt", "../outside/real.pkt"},       // outside
      {"mail/0001f00d.tu0", "../outside/o.zip"},   // outside
  };
  for (const auto& [link, target] : links) fs::create_symlink(target, root.Path(link));
  const std::string outside_packet = root.Read("outside/real.pkt");
  const std::string outside_bundle = root.Read("outside/o.zip");

  RunOutput r = prog.Run({root.Path("mail/*.*")});
  EXPECT_EQ(r.exit_code, 4) << r.out;
  for (const auto& [link, target] : links)
    EXPECT_TRUE(fs::is_symlink(root.Path(link))) << link << "\n" << r.out;

  // Inside: filtered through the link, modes kept.
  EXPECT_EQ(root.Read("mail/store/in.pkt"), PacketOf({"In A"}));
  EXPECT_EQ(ModeOf(root.Path("mail/store/in.pkt")), 0640u);
  EXPECT_EQ(SubjectsOf(ExtractArchive(zip, root.Path("mail/store/b.zip"))),
            std::vector<std::string>{"Bundled A"});
  EXPECT_EQ(ModeOf(root.Path("mail/store/b.zip")), 0604u);
  // Met as itself and through w.pkt: filtered once.
  EXPECT_EQ(root.Read("mail/x.pkt"), PacketOf({"Twice A"}));
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.prog("SPAMMED"))),
            std::vector<std::string>(3, kJunkSubject));

  // Outside: untouched, one line each.
  EXPECT_EQ(root.Read("outside/real.pkt"), outside_packet);
  EXPECT_EQ(root.Read("outside/o.zip"), outside_bundle);
  const std::string log = TempDir::ReadFile(prog.prog("JUNKSIFT.LOG"));
  EXPECT_EQ(Count(log, "SPAM | ! "), 2) << log;
  EXPECT_EQ(Count(log, "! Symbolic link out of the mail directory, left alone: " +
                             root.Path("mail/z.pkt")),
            1)
      << log;
  EXPECT_EQ(Count(log, "! Symbolic link out of the mail directory, left alone: " +
                             root.Path("mail/0001f00d.tu0")),
            1)
      << log;
}

}  // namespace
}  // namespace js::testing
