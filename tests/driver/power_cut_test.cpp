// A power cut at any step of a run loses no message: whole runs (bare
// packets, bundles repacked, /INBOUND hand-overs of bundles and packets)
// are cut before each of their mutating host calls, the tree rolled back
// to what was synced (testing/power_cut_host.h); every message must then
// be in its packet, its bundle, the inbound directory or the spam archive,
// and a run to the end must leave each kept message delivered or in the
// mail exactly once.  The second packet (or bundle) holds no junk, so
// nothing of it is rewritten: only the hand-over's own syncs protect it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "driver/run.h"
#include "testing/packet_builder.h"
#include "testing/power_cut_host.h"
#include "testing/temp_dir.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

struct Scenario {
  const char* name;
  bool bundle;         // the packets come in a zip bundle, else bare
  bool inbound;        // /INBOUND
  bool names_survive;  // see PowerCutHost
};

void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

struct Mail {
  std::vector<Member> packets;
  std::vector<std::string> ham, spam;
};

Mail MakeMail() {
  Mail mail;
  for (int p = 0; p < 2; ++p) {
    std::vector<PktMessage> ms;
    for (int i = 0; i < 3; ++i) {
      PktMessage m;
      m.subject = "Message " + std::to_string(p) + "-" + std::to_string(i);
      m.text = "AREA:TEST\r" + std::string(80 + 7 * i, 'a' + char(i)) + "\r";
      const bool spam = i == 1 && p == 0;  // the second packet stays as it is
      m.from = spam ? "Spammer" : "Friend";
      (spam ? mail.spam : mail.ham).push_back(PackedMessageBytes(m));
      ms.push_back(m);
    }
    mail.packets.emplace_back("0000AA0" + std::to_string(p) + ".PKT", MakePacket(ms));
  }
  return mail;
}

std::string BundleName(size_t n) {
  return "0001F00D.MO" + std::to_string(n);
}

class PowerCut : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (GetParam().bundle && !KitAvailable(ZipKit())) GTEST_SKIP() << "zip/unzip not installed";
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    if (fs::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
    dir_ = std::make_unique<TempDir>();
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    if (!dir_) return;
    fs::current_path(cwd_);
    dir_.reset();
    if (old_tmpdir_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  }

  void LayOut() {
    for (const auto& e : fs::directory_iterator(dir_->path())) fs::remove_all(e.path());
    dir_->MakeDir("prog");
    dir_->MakeDir("mail");
    dir_->MakeDir("in");
    dir_->MakeDir("netmail");
    dir_->Write("prog/JUNKSIFT.CFG", "ADDRESS 2:236/100\r\nKILLFROM B Spammer\r\nNETMAIL " +
                                         dir_->Path("netmail") + "\r\nINBOUND " + dir_->Path("in") +
                                         "\r\nUNPACK ZIP unzip -oqCj\r\nPACKER ZIP zip -jq\r\n");
    if (GetParam().bundle) {
      // The second bundle has no junk: nothing of it is rewritten.
      for (size_t n = 0; n < mail_.packets.size(); ++n)
        dir_->Write("mail/" + BundleName(n), StoredZip({mail_.packets[n]}));
    } else {
      for (const auto& [name, bytes] : mail_.packets) dir_->Write("mail/" + name, bytes);
    }
    fs::current_path(dir_->path());  // the run's own went with the tree
  }

  // One run with host; the mask and switch of the scenario.
  int Run(FaultHost& host) {
    host.SetProgramDir(dir_->Path("prog/"));
    host.SetClock({2026, 12, 18, 1, 0, 0, 0});
    std::vector<std::string> args{"--quiet", "--home", dir_->Path("prog"), dir_->Path("mail/*.*")};
    if (GetParam().inbound) args.push_back("/INBOUND");
    return RunJunksift(host, args);
  }

  // Runs in a child; its exit status.
  template <typename F>
  int InChild(F run) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(run());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The bytes of the files in dir (those whose names end in `ending`).
  std::string FilesIn(const std::string& dir, const std::string& ending = "") {
    std::string all;
    if (!fs::exists(dir)) return all;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.size() < ending.size() || name.substr(name.size() - ending.size()) != ending)
        continue;
      if (e.is_regular_file()) all += TempDir::ReadFile(e.path().string()) + '\x1f';
    }
    return all;
  }
  // The mail where the mailer and tosser see it: bare packets, bundle
  // members, the inbound directory.
  std::string Delivered() {
    std::string all = FilesIn(dir_->Path("mail"), ".PKT") + FilesIn(dir_->Path("in"));
    for (size_t n = 0; n < mail_.packets.size(); ++n) {
      const std::string bundle = dir_->Path("mail/" + BundleName(n));
      if (!fs::exists(bundle)) continue;
      for (const auto& [name, bytes] : ExtractArchive(ZipKit(), bundle)) all += bytes + '\x1f';
    }
    return all;
  }

  Mail mail_ = MakeMail();
  std::unique_ptr<TempDir> dir_;
  fs::path cwd_;
  std::string old_tmpdir_;
};

TEST_P(PowerCut, AtEveryStepNoMessageIsLost) {
  LayOut();
  int steps = 0;
  {
    PowerCutHost counting(dir_->path(), 0);
    ASSERT_EQ(Run(counting), 0) << counting.recorded().All();
    steps = counting.steps();
  }
  ASSERT_GT(steps, 5);
  for (int cut = 1; cut <= steps; ++cut) {
    LayOut();
    const int status = InChild([&] {
      PowerCutHost host(dir_->path(), cut, GetParam().names_survive);
      return Run(host);
    });
    ASSERT_EQ(status, PowerCutHost::kCutExit) << "cut " << cut;
    const std::string where =
        "cut before step " + std::to_string(cut) + " of " + std::to_string(steps);
    {
      const std::string delivered = Delivered();
      const std::string filed = FilesIn(dir_->Path("prog/SPAMMED"));
      for (const std::string& m : mail_.ham) ASSERT_GE(CountOccurrences(delivered, m), 1u) << where;
      for (const std::string& m : mail_.spam)
        ASSERT_GE(CountOccurrences(delivered, m) + CountOccurrences(filed, m), 1u) << where;
    }
    // A run to the end: each kept message once, each removed one filed.
    // (A host that passes no sync on: a forked child must not wait for
    // the real host's helper threads, which stayed in the parent.)
    ASSERT_EQ(InChild([&] {
                PowerCutHost host(dir_->path(), 0);
                return Run(host);
              }),
              0)
        << where;
    const std::string delivered = Delivered();
    const std::string filed = FilesIn(dir_->Path("prog/SPAMMED"));
    for (const std::string& m : mail_.ham) ASSERT_EQ(CountOccurrences(delivered, m), 1u) << where;
    for (const std::string& m : mail_.spam) {
      ASSERT_EQ(CountOccurrences(delivered, m), 0u) << where;
      ASSERT_GE(CountOccurrences(filed, m), 1u) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCut,
                         ::testing::Values(Scenario{"BarePackets", false, false, false},
                                           Scenario{"Bundle", true, false, false},
                                           Scenario{"InboundBundle", true, true, false},
                                           Scenario{"InboundPackets", false, true, false},
                                           Scenario{"BarePacketsNamesSurvive", false, false, true},
                                           Scenario{"BundleNamesSurvive", true, false, true},
                                           Scenario{"InboundBundleNamesSurvive", true, true, true},
                                           Scenario{"InboundPacketsNamesSurvive", false, true,
                                                    true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace js::testing
