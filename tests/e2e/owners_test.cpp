// A run as root over the mail user's files: rewritten packets and
// repacked bundles keep their owner, group and mode, and what JUNKSIFT
// creates in its home directory belongs to the home's owner, so the mailer
// and later runs as the mail user can go on.
#include <sys/stat.h>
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

// A failed stat is a non-fatal failure and the zeroed struct is still returned, so the caller goes
// on and compares against owner 0 and mode 0.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Uses the one number for both user and group. A failed ASSERT here returns from this helper only;
// the test that called it carries on.
void GiveTo(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), kOtherUid, kOtherUid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

TEST(Owners, RootRunKeepsTheMailUsersOwnersAndModes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const ArchiverKit zip = DemoArchivers().front();
  if (!KitAvailable(zip)) GTEST_SKIP() << "zip/unzip not installed";
  ProgramDir prog;
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", zip.unpack, zip.pack)));
  prog.root().Write("mail/0A1B2C3D.PKT", PacketOf({"Hello", kJunkSubject}));
  prog.root().Write("src/0000AAAA.PKT", PacketOf({"Hello B", kJunkSubject}));
  ASSERT_EQ(CreateArchive(zip, prog.Path("src"), prog.Path("mail/0001F00D.MO0"), {"0000AAAA.PKT"})
                .exit_code,
            0);
  // Ownership is handed over last, once the config, packet and bundle exist. GiveTo is not
  // recursive: this call changes the home directory itself, not the files already in it.
  GiveTo(prog.prog(), 0755);
  GiveTo(prog.Path("mail"), 0775);
  GiveTo(prog.Path("mail/0A1B2C3D.PKT"), 0640);
  GiveTo(prog.Path("mail/0001F00D.MO0"), 0600);

  RunOutput r = prog.Run({prog.Path("mail/*.*")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Junk gone from both files shows they really were rewritten; an untouched file would keep its
  // owner and mode anyway.
  ASSERT_EQ(SubjectsOf(PacketsIn(prog.Path("mail"))), std::vector<std::string>{"Hello"});
  ASSERT_EQ(SubjectsOf(ExtractArchive(zip, prog.Path("mail/0001F00D.MO0"))),
            std::vector<std::string>{"Hello B"});

  // The two modes differ, so one fixed mode given to every rewritten file could not pass for both.
  for (const auto& [file, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"mail/0A1B2C3D.PKT", 0640}, {"mail/0001F00D.MO0", 0600}}) {
    const struct stat st = StatOf(prog.Path(file));
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(kOtherUid)) << file;
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(kOtherUid)) << file;
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(st.st_mode & 07777, mode) << file;
  }
  std::vector<std::string> made;
  // Names are taken relative to the home, so entries in subdirectories read like
  // "SPAMMED/HIGHEST.DAT", the form the list below looks up.
  for (const auto& e : fs::recursive_directory_iterator(prog.prog())) {
    const std::string name = fs::relative(e.path(), prog.prog()).string();
    if (name == "junksift" || name == "JUNKSIFT.CFG") continue;  // put there by the test
    made.push_back(name);
    const struct stat st = StatOf(e.path().string());
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(kOtherUid)) << name;
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(kOtherUid)) << name;
  }
  // The ownership loop would pass on an empty directory; this makes sure these entries were there
  // to be checked.
  for (const char* name : {"JUNKSIFT.LOG", "JUNKSIFT.LCK", "REPORT.TXT", "SPAMMED", "TMP",
                           "SPAMMED/HIGHEST.DAT", "SPAMMED/REPACK.SH", "SPAMMED/00000001.PKT"}) {
    EXPECT_NE(std::find(made.begin(), made.end(), name), made.end()) << name;
  }
}

}  // namespace
}  // namespace js::testing
