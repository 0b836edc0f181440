#include "bundles/bundle.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/bundle_test_run.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

using testing::FaultHost;
using testing::TempDir;

namespace fs = std::filesystem;

// The work directory TMP (current, as during the walk) with mail/ beside it.
struct Work {
  TempDir dir;
  FaultHost host;
  testing::BundleTestRun ctx{host};
  Work() {
    dir.MakeDir("TMP");
    EXPECT_TRUE(host.ChangeDir(dir.Path("TMP")).ok());
    ctx.work_dir = dir.Path("TMP/");
  }
  ~Work() { (void)host.ChangeDir("/"); }
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Emptying the work directory removes every kind of entry and follows no
// link; without a NETMAIL directory the returned netmail written there
// stays.
TEST(ClearWorkDirectory, RemovesEveryEntryWithoutFollowingLinks) {
  Work w;
  w.dir.Write("outside/victim", "precious");
  w.dir.Write("outside/sub/file", "precious too");
  for (const char* name : {"A.PKT", "keep.txt", ".hidden.pkt", "3.msg", "4.MSG"})
    w.dir.Write(std::string("TMP/") + name, "x");
  w.dir.MakeDir("TMP/5.msg");
  w.dir.Write("TMP/dir.pkt/deeper/x.pkt", "x");
  fs::create_directory_symlink(w.dir.Path("outside"), w.dir.Path("TMP/dir.pkt/out"));
  fs::create_symlink(w.dir.Path("outside/victim"), w.dir.Path("TMP/JUNKSIFT.TMP"));
  fs::create_directory_symlink(w.dir.Path("outside"), w.dir.Path("TMP/outlink"));
  fs::create_symlink(w.dir.Path("nowhere"), w.dir.Path("TMP/dangling.pkt"));
  fs::create_hard_link(w.dir.Path("outside/victim"), w.dir.Path("TMP/hard.pkt"));
  ASSERT_EQ(::mkfifo(w.dir.Path("TMP/fifo.pkt").c_str(), 0600), 0);
  fs::create_symlink(w.dir.Path("outside/victim"), w.dir.Path("TMP/6.msg"));

  EXPECT_TRUE(w.ctx.ClearWork());
  EXPECT_EQ(Names(w.dir.Path("TMP")), (std::vector<std::string>{"3.msg", "4.MSG"}));
  EXPECT_EQ(w.dir.Read("outside/victim"), "precious");
  EXPECT_EQ(w.dir.Read("outside/sub/file"), "precious too");

  // What cannot be removed is reported; the rest still goes.
  w.ctx.config.netmail_dir = w.dir.Path("netmail/");  // returns go there: no *.msg stays
  w.dir.Write("TMP/stuck.pkt", "x");
  w.dir.Write("TMP/other.pkt", "x");
  w.host.FailDelete("stuck.pkt");
  EXPECT_FALSE(w.ctx.ClearWork());
  EXPECT_EQ(Names(w.dir.Path("TMP")), std::vector<std::string>{"stuck.pkt"});
  w.ctx.work_dir.clear();
  EXPECT_FALSE(w.ctx.ClearWork());  // no work directory
}

// An archive can carry links (of any name, JUNKSIFT.TMP included), hard
// links, directories and FIFOs: after the unpack they are gone, and the
// files they lead to are never read, written or packed.
TEST(ProcessBundle, OnlyPlainFilesStayAfterTheUnpack) {
  Work w;
  w.dir.Write("outside/victim", "precious");
  testing::PktMessage spam;
  spam.subject = "Buy now";
  w.dir.Write("src/A.PKT", testing::MakePacket({spam, testing::PktMessage{}}));
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  const std::string victim = w.dir.Path("outside/victim");
  w.ctx.config.unpack_commands[kArchiveZip] =
      "sh -c 'ln -s " + victim + " JUNKSIFT.TMP; ln -s " + victim + " link.pkt; ln " + victim +
      " hard.pkt; mkdir -p sub/d.pkt; mkfifo fifo.pkt; cp " + w.dir.Path("src/A.PKT") +
      " A.PKT' sh";
  w.ctx.config.pack_commands[kArchiveZip] = "sh -c 'ls -A > ../PACKED' sh";
  w.ctx.config.kill_subject.push_back({kScopeBoth, "BUY NOW"});
  w.dir.MakeDir("SPAMMED");
  w.ctx.home_dir = w.dir.path() + "/";
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
  const std::string out = w.host.recorded().out;
  EXPECT_NE(out.find("Repacking [ZIP]"), std::string::npos) << out;
  EXPECT_EQ(w.dir.Read("outside/victim"), "precious");
  EXPECT_EQ(w.dir.Read("PACKED"), "A.PKT\n");  // all the packer saw
  EXPECT_EQ(w.dir.Read("TMP/A.PKT"), testing::MakePacket({testing::PktMessage{}}));
  EXPECT_EQ(w.ctx.record.counters.packet_count, 1);
}

// A work directory that cannot be emptied, or cleared after the unpack,
// leaves the bundle alone with a line.
TEST(ProcessBundle, WorkDirectoryThatCannotBeClearedLeavesTheBundleAlone) {
  Work w;
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  w.ctx.config.unpack_commands[kArchiveZip] = "sh -c 'mkdir stuck; head -c 99 /dev/zero > A.PKT' sh";
  w.ctx.config.pack_commands[kArchiveZip] = "touch REPACKED";
  w.host.FailDelete("stuck");
  const std::string line = "! Work directory cannot be cleared, bundle left alone";
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));  // after the unpack
  EXPECT_NE(w.host.recorded().out.find(line), std::string::npos) << w.host.recorded().out;
  EXPECT_TRUE(w.ctx.record.outcome.mail_left());  // exit status 4
  EXPECT_EQ(w.ctx.record.counters.packet_count, 0);
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));  // before it: not even unpacked
  EXPECT_EQ(w.host.runs().size(), 1u);
  w.ctx.work_dir.clear();                                 // no work directory at all
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
  EXPECT_EQ(w.host.runs().size(), 1u);
  EXPECT_TRUE(w.dir.Exists("mail/0001F00D.MO0"));
  EXPECT_FALSE(w.dir.Exists("TMP/REPACKED"));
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
    w.ctx.Bundle(w.dir.Path(std::string("mail/") + name));
  EXPECT_EQ(w.host.recorded().out, "");
  EXPECT_EQ(w.ctx.record.counters.archive_count, 0);
  EXPECT_TRUE(w.host.runs().empty());

  w.ctx.Bundle("../mail/0001F00D.WE1");  // relative to the current directory
  EXPECT_NE(w.host.recorded().out.find("! Unknown archive type: " + w.dir.Path("mail/0001F00D.WE1")),
            std::string::npos)
      << w.host.recorded().out;
  EXPECT_EQ(w.ctx.record.counters.archive_count, 1);
  EXPECT_EQ(w.ctx.record.counters.archive_bytes, 10);
  EXPECT_TRUE(w.host.runs().empty());
}

TEST(ProcessBundle, TinyPacketsAreCountedNotFilteredAndNothingIsRepacked) {
  Work w;
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  // The "archiver" writes two header-only packets into the work directory.
  w.ctx.config.unpack_commands[kArchiveZip] =
      "sh -c 'head -c 60 /dev/zero > A.PKT; head -c 58 /dev/zero > b.pkt' sh";
  w.ctx.config.pack_commands[kArchiveZip] = "touch REPACKED";
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
  const std::string out = w.host.recorded().out;
  EXPECT_NE(out.find("* Unpacking [ZIP] : "), std::string::npos) << out;
  EXPECT_NE(out.find("  Archive:       28b, PKT-size:      118b, Compression:  23%"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Repacking"), std::string::npos);
  EXPECT_FALSE(w.dir.Exists("TMP/REPACKED"));
  EXPECT_EQ(w.host.runs().size(), 1u);
  EXPECT_EQ(w.ctx.record.counters.packet_count, 0);  // the filter never saw them
}

// The bundle is rebuilt into a new archive that replaces it in one step;
// until then it is untouched.  Whatever stops the rebuild (the unpack of
// every member, a member that clashes with a file of the program's own, a
// packer that fails, writes no archive of the type or nothing at all, the
// rename) leaves the bundle as it was, no new archive beside it, and the
// junk's spam copies withdrawn.
TEST(ProcessBundle, RebuildThatCannotFinishLeavesTheBundleAsItWas) {
  struct Case {
    const char* name;
    const char* member;  // written by the unpack of every member ("*")
    const char* pack;
    const char* failing_rename;
  };
  const Case cases[] = {
      {"member unpack fails", "exit 5", "zip -jq", ""},
      {"member clashes with returned netmail", "echo member > 1.msg", "zip -jq", ""},
      {"packer fails", "true", "sh -c 'exit 3' sh", ""},
      {"packer writes no ZIP", "true", "sh -c 'echo junk > \"$1\"' sh", ""},
      {"packer writes nothing", "true", "true", ""},
      {"rename fails", "true", "sh -c 'printf \"PK\\003\\004\" > \"$1\"' sh", "JUNKSIFT.NEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work w;
    testing::PktMessage spam;
    spam.subject = "Buy now";
    w.dir.Write("src/A.PKT", testing::MakePacket({testing::PktMessage{}, spam}));
    const std::string bundle = "PK\x03\x04 stands for a zip bundle";
    w.dir.Write("mail/0001F00D.MO0", bundle);
    w.dir.Write("TMP/1.msg", "returned");  // no NETMAIL directory: returns go here
    w.dir.MakeDir("SPAMMED");
    w.ctx.home_dir = w.dir.path() + "/";
    w.ctx.config.kill_subject.push_back({kScopeBoth, "BUY NOW"});
    w.ctx.config.unpack_commands[kArchiveZip] =
        "sh -c 'cp " + w.dir.Path("src/A.PKT") + " A.PKT; [ \"$2\" != \"*\" ] || " + c.member +
        "' sh";
    w.ctx.config.pack_commands[kArchiveZip] = c.pack;
    if (*c.failing_rename) w.host.FailRename(c.failing_rename, kDosAccessDenied);

    w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
    const std::string out = w.host.recorded().out;
    EXPECT_NE(out.find("! Repack failed, 1 messages stay in the bundle: "), std::string::npos)
        << out;
    EXPECT_EQ(w.dir.Read("mail/0001F00D.MO0"), bundle);
    EXPECT_EQ(Names(w.dir.Path("mail")), std::vector<std::string>{"0001F00D.MO0"});
    EXPECT_EQ(w.dir.Read("TMP/1.msg"), "returned");
    EXPECT_FALSE(w.dir.Exists("SPAMMED/00000001.PKT"));  // withdrawn
    EXPECT_EQ(w.ctx.record.counters.spam_count, 0);
  }
}

TEST(ProcessBundle, InboundModeHandsTinyPacketsOverAndDeletesTheBundle) {
  Work w;
  w.dir.MakeDir("in");
  w.dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  w.ctx.config.unpack_commands[kArchiveZip] = "sh -c 'head -c 60 /dev/zero > A.PKT' sh";
  w.ctx.config.inbound_mode = true;
  w.ctx.config.inbound_dir = w.dir.Path("in/");
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
  EXPECT_TRUE(w.dir.Exists("in/A.PKT"));
  EXPECT_FALSE(w.dir.Exists("TMP/A.PKT"));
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
  w.ctx.Bundle(w.dir.Path("mail/0001F00D.MO0"));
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
  FailingSearchHost host(2);  // after the unpack, then the check
  dir.MakeDir("TMP");
  ASSERT_TRUE(host.ChangeDir(dir.Path("TMP")).ok());
  testing::BundleTestRun ctx(host);
  ctx.work_dir = dir.Path("TMP/");
  dir.MakeDir("in");
  dir.Write("mail/0001F00D.MO0", "PK\x03\x04 stands for a zip bundle");
  ctx.config.unpack_commands[kArchiveZip] = "sh -c 'head -c 60 /dev/zero > A.PKT' sh";
  ctx.config.inbound_mode = true;
  ctx.config.inbound_dir = dir.Path("in/");
  ctx.Bundle(dir.Path("mail/0001F00D.MO0"));
  EXPECT_NE(host.recorded().out.find("! Work directory unreadable, bundle kept: "),
            std::string::npos)
      << host.recorded().out;
  EXPECT_TRUE(dir.Exists("mail/0001F00D.MO0"));
  (void)host.ChangeDir("/");
}

}  // namespace
}  // namespace js
