#include "bundles/bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

struct Work {
  TempDir dir;
  FaultHost host;
  RunContext ctx{host};
  Work() { EXPECT_TRUE(host.ChangeDir(dir.path()).ok()); }
  ~Work() { (void)host.ChangeDir("/"); }
};

TEST(ClearWorkPackets, DeletesPlainPacketFilesOfEitherCaseOnly) {
  Work w;
  for (const char* name : {"A.PKT", "b.pkt", "c.Pkt", "keep.txt", ".hidden.pkt", "x.pkt.gz"})
    w.dir.Write(name, "x");
  w.dir.MakeDir("dir.pkt");
  ClearWorkPackets(w.ctx);
  for (const char* gone : {"A.PKT", "b.pkt", "c.Pkt"}) EXPECT_FALSE(w.dir.Exists(gone)) << gone;
  for (const char* kept : {"keep.txt", ".hidden.pkt", "x.pkt.gz", "dir.pkt"})
    EXPECT_TRUE(w.dir.Exists(kept)) << kept;
}

// Paths that are no ARCmail bundle are dropped without a line, a count or
// an archiver run; a bundle of an unknown type is counted and named.
TEST(ProcessBundle, DropsWhatIsNoBundle) {
  Work w;
  w.dir.Write("mail/0001F00D.MO0", "");            // empty
  w.dir.Write("mail/README.TXT", "PK\x03\x04 x");  // no ARCmail name
  w.dir.Write("mail/001F00D.MO0", "PK\x03\x04 x");
  w.dir.Write("mail/0001f00d.tu1", "PK\x03\x04 x");  // only this case exists
  w.dir.Write("mail/0001F00D.WE1", "no archive");
  w.ctx.config.unpack_commands[kArchiveZip] = "touch RAN";
  for (const char* name : {"0001F00D.MO0", "README.TXT", "001F00D.MO0", "0001F00D.TU1",
                           "missing.mo0"})
    ProcessBundle(w.ctx, w.dir.Path(std::string("mail/") + name));
  EXPECT_EQ(w.host.recorded().out, "");
  EXPECT_EQ(w.ctx.counters.archive_count, 0);
  EXPECT_TRUE(w.host.runs().empty());

  ProcessBundle(w.ctx, "mail/0001F00D.WE1");  // relative to the current directory
  EXPECT_NE(w.host.recorded().out.find("! Unknown archive type: " + w.dir.Path("mail/0001F00D.WE1")),
            std::string::npos)
      << w.host.recorded().out;
  EXPECT_EQ(w.ctx.counters.archive_count, 1);
  EXPECT_EQ(w.ctx.counters.archive_bytes, 10);
  EXPECT_TRUE(w.host.runs().empty());
}

TEST(ProcessBundle, TinyPacketsAreCountedNotFilteredAndNothingIsRepacked) {
  Work w;
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  // The "archiver" writes two header-only packets into the work directory.
  w.ctx.config.unpack_commands[kArchiveZip] =
      "sh -c 'head -c 60 /dev/zero > A.PKT; head -c 58 /dev/zero > b.pkt' sh";
  w.ctx.config.pack_commands[kArchiveZip] = "touch REPACKED";
  ProcessBundle(w.ctx, w.dir.Path("mail/0001F00D.MO0"));
  const std::string out = w.host.recorded().out;
  EXPECT_NE(out.find("* Unpacking [ZIP] : "), std::string::npos) << out;
  EXPECT_NE(out.find("  Archive:       28b, PKT-size:      118b, Compression:  23%"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Repacking"), std::string::npos);
  EXPECT_FALSE(w.dir.Exists("REPACKED"));
  EXPECT_EQ(w.host.runs().size(), 1u);
  EXPECT_EQ(w.ctx.counters.packet_count, 0);  // the filter never saw them
}

TEST(ProcessBundle, InboundModeHandsTinyPacketsOverAndDeletesTheBundle) {
  Work w;
  w.dir.MakeDir("in");
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  w.ctx.config.unpack_commands[kArchiveZip] = "sh -c 'head -c 60 /dev/zero > A.PKT' sh";
  w.ctx.config.inbound_mode = true;
  w.ctx.config.inbound_dir = w.dir.Path("in/");
  ProcessBundle(w.ctx, w.dir.Path("mail/0001F00D.MO0"));
  EXPECT_TRUE(w.dir.Exists("in/A.PKT"));
  EXPECT_FALSE(w.dir.Exists("A.PKT"));
  EXPECT_FALSE(w.dir.Exists("mail/0001F00D.MO0"));
}

TEST(ProcessBundle, BundleThatCannotBeDeletedIsNamed) {
  Work w;
  w.dir.MakeDir("in");
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  w.ctx.config.unpack_commands[kArchiveZip] = "sh -c 'head -c 60 /dev/zero > A.PKT' sh";
  w.ctx.config.inbound_mode = true;
  w.ctx.config.inbound_dir = w.dir.Path("in/");
  w.host.FailDelete("0001F00D.MO0");
  ProcessBundle(w.ctx, w.dir.Path("mail/0001F00D.MO0"));
  EXPECT_NE(w.host.recorded().out.find("Could not delete " + w.dir.Path("mail/0001F00D.MO0")),
            std::string::npos);
  EXPECT_TRUE(w.dir.Exists("mail/0001F00D.MO0"));
}


// A host whose search of the work directory fails from the n-th "*.PKT"
// search on.
class FailingSearchHost : public FaultHost {
 public:
  explicit FailingSearchHost(int fail_from) : fail_from_(fail_from) {}
  Status FindFiles(const std::string& dir, const std::string& pattern, int attributes,
                   std::vector<DirEntry>* entries) override {
    if (pattern == "*.PKT" && ++searches_ >= fail_from_) return Status::Error(kDosReadFault);
    return FaultHost::FindFiles(dir, pattern, attributes, entries);
  }

 private:
  int fail_from_;
  int searches_ = 0;
};

TEST(ProcessBundle, InboundKeepsTheBundleWhenTheWorkDirectoryCannotBeSearched) {
  TempDir dir;
  FailingSearchHost host(3);  // clearing, after the unpack, then the check
  ASSERT_TRUE(host.ChangeDir(dir.path()).ok());
  RunContext ctx(host);
  dir.MakeDir("in");
  dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  ctx.config.unpack_commands[kArchiveZip] = "sh -c 'head -c 60 /dev/zero > A.PKT' sh";
  ctx.config.inbound_mode = true;
  ctx.config.inbound_dir = dir.Path("in/");
  ProcessBundle(ctx, dir.Path("mail/0001F00D.MO0"));
  EXPECT_NE(host.recorded().out.find("! Work directory unreadable, bundle kept: "),
            std::string::npos)
      << host.recorded().out;
  EXPECT_TRUE(dir.Exists("mail/0001F00D.MO0"));
  (void)host.ChangeDir("/");
}

}  // namespace
}  // namespace js
