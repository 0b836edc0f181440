// One run at a time: two real runs over one mail directory, the first
// held up by a slow archiver.  The second waits for the first (LOCKWAIT)
// or gives up with exit status 3, and touches nothing of the first:
// neither its work directory, nor its report, nor the mail.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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

// An unpacker that says when it starts and then takes its time (it runs
// in TMP/, so ../ is the program directory).
constexpr char kSlowUnzip[] =
    "#!/bin/sh\n: > ../UNPACKING\nsleep 3\nexec unzip -oCj \"$@\"\n";

std::string Config(const ProgramDir& prog, int lock_wait) {
  return BundleConfig(ArchiverLines("ZIP", "sh ../slow", ZipKit().pack) + "INBOUND " +
                      prog.Path("in") + "\r\nLOCKWAIT " + std::to_string(lock_wait) + "\r\n");
}

class RunLock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KitAvailable(ZipKit())) GTEST_SKIP() << "zip/unzip not installed";
    first_.root().Write("prog/slow", kSlowUnzip);
    first_.root().MakeDir("in");
    first_.root().Write("src/0000AAAA.PKT", PacketOf({"Hello A", kJunkSubject}));
    first_.root().MakeDir("mail");
    ASSERT_EQ(CreateArchive(ZipKit(), first_.Path("src"), first_.Path("mail/0001F00D.MO0"),
                            {"0000AAAA.PKT"})
                  .exit_code,
              0);
  }

  // Starts the first run (inbound) and waits until its archiver runs.
  pid_t StartFirst() {
    pid_t pid = first_.Start(Args(), first_.Path("first.out"));
    for (int i = 0; i < 500 && !fs::exists(first_.prog("UNPACKING")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(first_.prog("UNPACKING")));
    return pid;
  }
  std::vector<std::string> Args() { return {first_.Path("mail/*.*"), "/INBOUND"}; }

  // What the first run must leave, however the second one ended.
  void ExpectFirstRunsWorkIntact(int first_status) {
    EXPECT_EQ(first_status, 0) << first_.root().Read("first.out");
    EXPECT_EQ(SubjectsOf(PacketsIn(first_.Path("in"))), std::vector<std::string>{"Hello A"});
    EXPECT_FALSE(fs::exists(first_.Path("mail/0001F00D.MO0")));
    EXPECT_EQ(SubjectsOf(PacketsIn(first_.prog("SPAMMED"))),
              std::vector<std::string>{kJunkSubject});
  }

  ProgramDir first_;
};

// The second run gives up after LOCKWAIT, from the same program
// directory or from another one over the same mail directory.
class RunLockGivesUp : public RunLock, public ::testing::WithParamInterface<bool> {};

TEST_F(RunLock, SecondRunWaitsForTheFirst) {
  first_.WriteConfig(Config(first_, 30));
  const pid_t first = StartFirst();
  RunOutput second = first_.Run(Args());
  ExpectFirstRunsWorkIntact(WaitExit(first));
  EXPECT_EQ(second.exit_code, 0) << second.out;
  EXPECT_TRUE(Contains(second.out, "* Another JUNKSIFT run holds " + first_.prog("JUNKSI")))
      << second.out;
  EXPECT_FALSE(Contains(second.out, "Unpacking"));  // the bundle was already done
}

// Under --quiet the screen shows nothing of a wait or a give-up, for the
// home directory's lock or the mail directory's; the log has both lines,
// also once the first run (which made the log) has written its own.
TEST_P(RunLockGivesUp, QuietStillLogsTheWaitAndTheGiveUp) {
  const bool same_program_dir = GetParam();
  first_.WriteConfig(Config(first_, 1));
  ProgramDir other;
  other.WriteConfig(Config(first_, 1));
  ProgramDir& second_prog = same_program_dir ? first_ : other;
  const std::string held = same_program_dir ? first_.prog("JUNKSIFT.LCK") : first_.Path("mail/");

  const pid_t first = StartFirst();
  std::vector<std::string> args = Args();
  args.insert(args.begin(), "--quiet");
  RunOutput second = second_prog.Run(args);
  ExpectFirstRunsWorkIntact(WaitExit(first));
  EXPECT_EQ(second.exit_code, 3) << second.out;
  EXPECT_FALSE(Contains(second.out, "Another JUNKSIFT run")) << second.out;
  const std::string log = second_prog.root().Read("prog/JUNKSIFT.LOG");
  EXPECT_TRUE(Contains(log, "* Another JUNKSIFT run holds " + held + ": waiting up to 1 seconds"))
      << log;
  EXPECT_TRUE(Contains(log, "! Another JUNKSIFT run holds " + held + ": gave up after 1 seconds"))
      << log;
}

TEST_P(RunLockGivesUp, AfterTheWait) {
  const bool same_program_dir = GetParam();
  first_.WriteConfig(Config(first_, 1));
  ProgramDir other;
  other.WriteConfig(Config(first_, 1));
  ProgramDir& second_prog = same_program_dir ? first_ : other;
  const std::string held = same_program_dir ? first_.prog("JUNKSIFT.LCK") : first_.Path("mail/");

  const pid_t first = StartFirst();
  RunOutput second = second_prog.Run(Args());
  EXPECT_EQ(second.exit_code, 3) << second.out;
  EXPECT_TRUE(Contains(second.out, "! Another JUNKSIFT run holds ")) << second.out;
  EXPECT_TRUE(Contains(second_prog.root().Read("prog/JUNKSIFT.LOG"),
                       "! Another JUNKSIFT run holds " + held + ": gave up after 1 seconds"));
  EXPECT_FALSE(Contains(second.out, "Unpacking"));
  ExpectFirstRunsWorkIntact(WaitExit(first));
  // The first run's report was never truncated under it.
  const std::string report = first_.root().Read("prog/REPORT.TXT");
  EXPECT_TRUE(Contains(report, "Subject      : " + std::string(kJunkSubject))) << report;
  EXPECT_FALSE(Contains(report, std::string(1, '\0')));
}

INSTANTIATE_TEST_SUITE_P(SameOrOtherProgramDir, RunLockGivesUp, ::testing::Bool());

}  // namespace
}  // namespace js::testing
