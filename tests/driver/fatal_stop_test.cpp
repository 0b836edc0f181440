// What was written stays written: a fatal stop in the middle of a run goes
// up to the run sequence, whose one shutdown commits every packet whose
// rewrite was complete, leaves the packet in hand as it was, writes the log
// out, removes our busy flags, then the run's marker, then the swap file,
// and the run ends with the stop's status and line.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "driver/run.h"
#include "run/run_recovery.h"
#include "swapexec/swap_messages.h"
#include "testing/fault_host.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

namespace fs = std::filesystem;
using testing::FaultHost;
using testing::MakePacket;
using testing::PacketHeaderBytes;
using testing::PktMessage;
using testing::StoredZip;
using testing::TempDir;

PktMessage Message(const std::string& from, const std::string& subject,
                   const std::string& text = "AREA:TEST.ECHO\rBuy now\r") {
  PktMessage m;
  m.from = from;
  m.subject = subject;
  m.text = text;
  return m;
}

// The mail of every case: two packets of no node (queued for the commit at
// the end of the walk), then the netmail packet of node 00c80003, whose
// flag we hold while it is changed.  Its spam is a netmail that can be
// returned.
const char* const kPackets[] = {"00000001.pkt", "00000002.pkt", "00c80003.cut"};

std::string Original(const std::string& name) {
  if (name != "00c80003.cut")
    return MakePacket({Message("Friend", name), Message("Spammer", name)});
  PktMessage spam = Message("Spammer", name, "\x01INTL 2:236/100 2:236/5\rBuy now\r");
  spam.orig_node = 5;
  spam.dest_node = 100;
  return MakePacket({Message("Friend", name), spam}, true,
                    PacketHeaderBytes({2, 236, 5, 0}, {2, 236, 100, 0}));
}

std::string Filtered(const std::string& name) {
  if (name != "00c80003.cut") return MakePacket({Message("Friend", name)});
  return MakePacket({Message("Friend", name)}, true,
                    PacketHeaderBytes({2, 236, 5, 0}, {2, 236, 100, 0}));
}

// A bundle of node 00c8f00d (its flow file lists it), whose unpack goes
// through the swap engine.
constexpr char kBundle[] = "00c8f00d.mo0";

// Records the renames and deletes, to tell the order of the shutdown's
// steps: the commit's renames, the flags, the marker, the swap file.
class StepsHost : public FaultHost {
 public:
  Status RenameReplace(const std::string& from, const std::string& to) override {
    Status status = FaultHost::RenameReplace(from, to);
    if (status.ok()) steps.push_back("commit " + fs::path(to).filename().string());
    return status;
  }
  Status DeleteFile(const std::string& path) override {
    Status status = FaultHost::DeleteFile(path);
    const std::string name = fs::path(path).filename().string();
    if (status.ok() &&
        (name.ends_with(".bsy") || name == kRunMarkerName || name == "JUNKSIFT.SWP")) {
      steps.push_back("delete " + name);
    }
    return status;
  }
  std::vector<std::string> steps;
};

// Where a step first comes, or steps.size() when it never does.
size_t StepAt(const std::vector<std::string>& steps, const std::string& step) {
  size_t at = 0;
  while (at < steps.size() && steps[at] != step) ++at;
  return at;
}

// The run enters its directories: the test's own current directory comes
// back however the test ends.
struct CurrentDirKept {
  ~CurrentDirKept() { fs::current_path(dir); }
  fs::path dir = fs::current_path();
};

struct StopCase {
  const char* name;
  std::string config;  // lines besides the kill rule
  std::function<void(StepsHost&, const TempDir&)> fault;
  int status;
  std::string err;                  // standard error holds this
  std::vector<std::string> logged;  // the log holds these (after the home path)
  bool queued_committed;            // the first two packets lost their spam
  bool bundle;                      // the case walks the bundle too
};

// Every kind of fatal stop, through the real run sequence: the status and
// the line, the queued rewrites committed (a failed sync excepted: the
// originals stay then), the packet in hand as it was, our flags and the
// marker gone in that order after the commit, no temporary left, and every
// spam message either still in its packet or filed.
TEST(FatalStop, EachStopEndsThroughTheOneShutdown) {
  const std::vector<StopCase> cases = {
      {"spam archive cannot be written",
       "",
       [](StepsHost& h, const TempDir&) {
         h.FailOpen("SPAMMED/00000003.PKT", kDosWriteFault, OpenMode::kCreateNew);
       },
       101,
       "Runtime error 101 at FileSpamPacket.\n",
       {"! Cannot write home/SPAMMED/00000003.PKT",
        "! Packet left as it is (the run stopped): out/00c80003.cut"},
       true,
       false},
      {"report line cannot be written",
       "",
       [](StepsHost& h, const TempDir& dir) {
         // Room for the blocks of the first two packets only.
         const std::string report = dir.Read("calibration/REPORT.TXT");
         size_t third = std::string::npos;
         for (int block = 0; block < 3; ++block) third = report.find("Area   ", third + 1);
         ASSERT_NE(third, std::string::npos) << report;
         // The empty line before the block's first line.
         h.DiskFullAfter("REPORT.TXT", static_cast<int64_t>(report.rfind("\r\n\r\n", third) + 2));
       },
       101,
       "Runtime error 101 at HandleMatch.\n",
       {"! Cannot write home/REPORT.TXT"},
       true,
       false},
      {"returned netmail cannot be written",
       "NETRETURN\r\n",
       [](StepsHost& h, const TempDir&) { h.DiskFullAfter("netmail/", 0); },
       101,
       "Runtime error 101 at ReturnNetmail.\n",
       {"! Cannot write netmail/"},
       true,
       false},
      {"commit cannot sync",
       "",
       [](StepsHost& h, const TempDir&) { h.FailSyncFileSystem(); },
       101,
       "Runtime error 101 at CommitPackets.\n",
       {"! Cannot sync the file system of "},
       false,
       false},
      {"swap store cannot be read back",
       "UNPACK ZIP : >JUNKSIFT.SWP\r\nPACKER ZIP true\r\n",
       [](StepsHost& h, const TempDir&) {
         h.ScriptRun({kDosNotEnoughMemory, 0});
       },
       1,
       std::string(kSwapInFailedMessage),
       {},
       true,
       true},
  };
  const CurrentDirKept kept;
  const fs::path& cwd = kept.dir;
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // root: "" or a directory below the test's, with its "/".
    auto lay_out = [&](const std::string& root) {
      dir.Write(root + "home/JUNKSIFT.CFG", "ADDRESS 2:236/100\r\nKILLFROM B Spammer\r\nNETMAIL " +
                                                dir.Path(root + "netmail/") + "\r\n" + c.config);
      dir.MakeDir(root + "netmail");
      for (const char* name : kPackets) dir.Write(root + "out/" + name, Original(name));
    };
    lay_out("calibration/");  // the same mail, run without a fault
    {
      FaultHost plain;
      plain.SetProgramDir(dir.Path("calibration/home/"));
      ASSERT_EQ(RunJunksift(plain, {dir.Path("calibration/out/*.*")}), 0) << plain.recorded().out;
      fs::current_path(cwd);
    }
    dir.Write("calibration/REPORT.TXT", dir.Read("calibration/home/REPORT.TXT"));
    lay_out("");
    const std::string bundle = StoredZip({{"0000beef.pkt", Original("00000001.pkt")}});
    if (c.bundle) {
      dir.Write(std::string("out/") + kBundle, bundle);
      dir.Write("out/00c8f00d.flo", std::string("^") + dir.Path("out/") + kBundle + "\r\n");
    }

    StepsHost host;
    host.SetProgramDir(dir.Path("home/"));
    c.fault(host, dir);
    EXPECT_EQ(RunJunksift(host, {dir.Path("out/*.*")}), c.status);
    fs::current_path(cwd);

    const std::string& err = host.recorded().err;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.status == 101) {
      EXPECT_EQ(err, c.err);
    }
    for (int i = 0; i < 2; ++i) {
      const std::string name = kPackets[i];
      EXPECT_EQ(dir.Read("out/" + name), c.queued_committed ? Filtered(name) : Original(name))
          << name;
    }
    EXPECT_EQ(dir.Read("out/00c80003.cut"),
              c.bundle ? Filtered("00c80003.cut") : Original("00c80003.cut"));
    if (c.bundle) {
      EXPECT_EQ(dir.Read(std::string("out/") + kBundle), bundle);
    }
    // Mail not lost: the spam of every rewritten packet was filed.
    int filed = 0;
    for (const auto& e : fs::directory_iterator(dir.Path("home/SPAMMED"))) {
      const std::string text = TempDir::ReadFile(e.path().string());
      if (e.path().extension() == ".PKT" && text.find("Spammer") != std::string::npos) ++filed;
    }
    EXPECT_GE(filed, (c.queued_committed ? 2 : 0) + (c.bundle ? 1 : 0));
    for (const auto& e : fs::directory_iterator(dir.Path("out"))) {
      EXPECT_NE(e.path().extension(), ".bsy") << e.path();
      EXPECT_NE(e.path().extension(), ".TMP") << e.path();
    }
    EXPECT_FALSE(dir.Exists(std::string("home/") + kRunMarkerName));
    EXPECT_FALSE(dir.Exists("home/TMP/JUNKSIFT.TMP"));
    EXPECT_FALSE(dir.Exists("home/TMP/JUNKSIFT.SWP"));

    const std::string log = dir.Read("home/JUNKSIFT.LOG");
    for (std::string line : c.logged) {
      // Paths in the table are below the test's directory.
      for (const char* root : {"home/", "out/", "netmail/"}) {
        if (const size_t at = line.find(root); at != std::string::npos && line[at - 1] == ' ') {
          line.replace(at, 0, dir.path() + "/");
        }
      }
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }

    // The steps in order: the commit, then our flags, then the marker, then
    // the swap file.
    const std::vector<std::string>& steps = host.steps;
    const size_t flag = StepAt(steps, c.bundle ? "delete 00c8f00d.bsy" : "delete 00c80003.bsy");
    const size_t marker = StepAt(steps, std::string("delete ") + kRunMarkerName);
    ASSERT_LT(flag, steps.size());
    ASSERT_LT(marker, steps.size());
    EXPECT_LT(flag, marker);
    if (c.queued_committed && !c.bundle) {
      EXPECT_LT(StepAt(steps, "commit 00000002.pkt"), flag);
    }
    if (c.bundle) {
      EXPECT_LT(marker, StepAt(steps, "delete JUNKSIFT.SWP"));
    }
    EXPECT_EQ(StepAt(steps, "delete JUNKSIFT.SWP") < steps.size(), c.bundle);
  }
}

// Out of memory at start-up: the run's buffers cannot be had, so the run
// ends with status 8 and its line before anything is touched.  A memory
// limit needs a process of its own: a child with the heap it needs kept
// aside first, then an address-space limit the buffers do not fit under.
TEST(FatalStop, OutOfMemoryEndsBeforeAnythingIsTouched) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator cannot run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  GTEST_SKIP() << "a sanitizer's allocator cannot run under an address-space limit";
#endif
#endif
  const CurrentDirKept kept;
  TempDir dir;
  dir.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
  dir.Write("out/00000001.pkt", Original("00000001.pkt"));
  const auto run_without_memory = [&dir] {
    // The heap grows on the program break, and what is freed stays.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::free(std::malloc(16 << 20));
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(100);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (16 << 10);
    const struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(101);
    FaultHost host;
    host.SetProgramDir(dir.Path("home/"));
    const int status = RunJunksift(host, {dir.Path("out/*.*")});
    std::fputs(host.recorded().err.c_str(), stderr);
    std::_Exit(status);
  };
  EXPECT_EXIT(run_without_memory(),
              ::testing::ExitedWithCode(static_cast<int>(kDosNotEnoughMemory)),
              "^Out of memory: cannot allocate the run's buffers\\.\n$");
  EXPECT_EQ(dir.Read("out/00000001.pkt"), Original("00000001.pkt"));
  EXPECT_FALSE(dir.Exists("home/SPAMMED"));
  EXPECT_FALSE(dir.Exists(std::string("home/") + kRunMarkerName));
}

// A fatal stop that dies while it commits the queued packets leaves the
// run's marker: the next run knows this one did not close.
TEST(FatalStop, KilledDuringTheCommitLeavesTheRunMarker) {
  const fs::path cwd = fs::current_path();
  TempDir dir;
  dir.Write("home/JUNKSIFT.CFG", "KILLFROM B Spammer\r\n");
  for (const char* name : {"00000001.pkt", "00000002.pkt"}) {
    dir.Write(std::string("out/") + name,
              MakePacket({Message("Friend", name), Message("Spammer", name)}));
  }
  EXPECT_EXIT(
      {
        FaultHost host;
        host.SetProgramDir(dir.Path("home/"));
        host.FailOpen("SPAMMED/00000002.PKT", kDosWriteFault, OpenMode::kCreateNew);
        host.KillAtRename("00000001.pkt");  // the commit of the first packet
        (void)RunJunksift(host, {dir.Path("out/*.*")});
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  fs::current_path(cwd);
  EXPECT_TRUE(dir.Exists(std::string("home/") + kRunMarkerName));
  EXPECT_EQ(dir.Read("out/00000002.pkt"),
            MakePacket({Message("Friend", "00000002.pkt"), Message("Spammer", "00000002.pkt")}));
}

}  // namespace
}  // namespace js
