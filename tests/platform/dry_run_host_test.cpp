// The dry run's host: real changes below the scratch directory, acted-out
// ones elsewhere that answer as the real host would.
#include "platform/dry_run_host.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::TempDir;

TEST(DryRunHost, ChangesNothingOutsideTheScratchDirectory) {
  TempDir dir;
  dir.Write("mail/a.pkt", "packet");
  dir.MakeDir("scratch");
  DryRunHost host(RealHost(), dir.Path("scratch/"));
  const std::string mail = dir.Path("mail/");
  const std::string scratch = dir.Path("scratch/");

  // Outside: writes are dropped, reads see the real file.
  std::unique_ptr<File> file;
  ASSERT_TRUE(host.OpenFile(mail + "a.pkt", OpenMode::kReadWrite, &file).ok());
  ASSERT_TRUE(file->Write("XX", 2).ok());
  char buf[6];
  size_t got = 0;
  ASSERT_TRUE(file->Read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "packet");
  file.reset();
  ASSERT_TRUE(host.OpenFile(mail + "new.msg", OpenMode::kCreate, &file).ok());
  ASSERT_TRUE(file->Write("x", 1).ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ(host.OpenFile(mail + "a.pkt", OpenMode::kCreateNew, &file).code(), kDosFileExists);
  EXPECT_EQ(host.OpenFile(mail + "none.log", OpenMode::kAppend, &file).code(), kDosFileNotFound);
  EXPECT_TRUE(host.DeleteFile(mail + "a.pkt").ok());
  EXPECT_TRUE(host.MakeDir(mail + "SPAMMED").ok());
  EXPECT_FALSE(host.MakeDir(mail).ok());  // exists, as the real host says
  EXPECT_TRUE(host.RenameReplace(mail + "a.pkt", mail + "b.pkt").ok());
  EXPECT_EQ(dir.Read("mail/a.pkt"), "packet");
  EXPECT_FALSE(dir.Exists("mail/new.msg") || dir.Exists("mail/SPAMMED") || dir.Exists("mail/b.pkt"));

  // Inside: for real.  A packet that leaves for elsewhere is gone from
  // the scratch directory and arrives nowhere; a taken name refuses.
  dir.Write("scratch/TMP/c.pkt", "unpacked");
  dir.Write("scratch/TMP/d.pkt", "unpacked");
  EXPECT_EQ(host.RenameNoReplace(scratch + "TMP/c.pkt", mail + "a.pkt").code(), kDosAccessDenied);
  EXPECT_TRUE(host.RenameNoReplace(scratch + "TMP/c.pkt", mail + "c.pkt").ok());
  EXPECT_FALSE(dir.Exists("scratch/TMP/c.pkt") || dir.Exists("mail/c.pkt"));
  EXPECT_TRUE(host.RenameReplace(scratch + "TMP/d.pkt", scratch + "TMP/e.pkt").ok());
  EXPECT_EQ(dir.Read("scratch/TMP/e.pkt"), "unpacked");
  // A path that climbs out of the scratch directory is outside.
  EXPECT_FALSE(host.InScratch(scratch + "../mail/a.pkt"));
  EXPECT_TRUE(host.InScratch(scratch + "TMP/../x"));
}

}  // namespace
}  // namespace js
