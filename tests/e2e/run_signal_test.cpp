// Ctrl-C during an archiver run: the terminal sends SIGINT to the whole
// foreground job.  The archiver (in a group of its own) finishes, the
// bundle in hand is filtered and repacked, the walk ends there, and the
// run ends in order with status 130.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

TEST(RunSignal, CtrlCDuringAnArchiverEndsTheWalkAfterTheBundle) {
  const ArchiverKit zip = DemoArchivers().front();
  if (!KitAvailable(zip)) GTEST_SKIP() << "zip/unzip not installed";
  ProgramDir prog;
  prog.root().Write("prog/slow", "#!/bin/sh\n: > ../UNPACKING\nsleep 2\nexec unzip -oCj \"$@\"\n");
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", "sh ../slow", zip.pack)));
  prog.root().MakeDir("mail");
  for (const char* bundle : {"0001F00D.MO0", "0001F00D.TU0"}) {
    const std::string src = prog.Path(std::string("src-") + bundle);
    prog.root().Write(std::string("src-") + bundle + "/0000AAAA.PKT",
                      PacketOf({"Hello", kJunkSubject}));
    ASSERT_EQ(CreateArchive(zip, src, prog.Path("mail/") + bundle, {"0000AAAA.PKT"}).exit_code, 0);
  }
  const std::string untouched = prog.root().Read("mail/0001F00D.TU0");

  const pid_t pid = prog.Start({prog.Path("mail/*.*")}, prog.Path("out"));
  for (int i = 0; i < 500 && !fs::exists(prog.prog("UNPACKING")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(prog.prog("UNPACKING")));
  ::kill(-pid, SIGINT);  // the terminal's Ctrl-C: the whole job
  EXPECT_EQ(WaitExit(pid), 130) << prog.root().Read("out");

  const std::string log = prog.root().Read("prog/JUNKSIFT.LOG");
  SCOPED_TRACE(log);
  EXPECT_EQ(SubjectsOf(ExtractArchive(zip, prog.Path("mail/0001F00D.MO0"))),
            std::vector<std::string>{"Hello"});
  EXPECT_EQ(prog.root().Read("mail/0001F00D.TU0"), untouched);
  EXPECT_TRUE(Contains(log, "! SIGINT: the walk ends, the rest waits for the next run"));
  EXPECT_TRUE(Contains(log, "Spam messages removed     :              1"));
  EXPECT_TRUE(Contains(log, "| Closed "));
  EXPECT_EQ(SubjectsOf(PacketsIn(prog.prog("SPAMMED"))), std::vector<std::string>{kJunkSubject});
}

// True while the process exists and is no zombie (an orphan's zombie may
// wait for a reaper that never comes in a container).
bool ProcessRuns(pid_t pid) {
  // Read with plain calls: a process that ends while its /proc entry is
  // read makes the read fail (ESRCH), which the stream library throws.
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buffer[512];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return false;
  const std::string text(buffer, static_cast<size_t>(got));
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z' &&
         text[paren + 2] != 'X';
}

// A kill -9 of the run takes its archiver with it: an orphaned archiver
// would go on writing into the work directory the next run clears.
TEST(RunSignal, SigkillOfTheRunEndsItsArchiver) {
  const ArchiverKit zip = DemoArchivers().front();
  if (!KitAvailable(zip)) GTEST_SKIP() << "zip/unzip not installed";
  ProgramDir prog;
  prog.root().Write("prog/slow", "#!/bin/sh\necho $$ > ../ARCHIVER.TXT\nexec sleep 120\n");
  prog.WriteConfig(BundleConfig(ArchiverLines("ZIP", "sh ../slow", zip.pack)));
  prog.root().Write("src/0000AAAA.PKT", PacketOf({"Hello", kJunkSubject}));
  prog.root().MakeDir("mail");
  ASSERT_EQ(CreateArchive(zip, prog.Path("src"), prog.Path("mail/0001F00D.MO0"), {"0000AAAA.PKT"})
                .exit_code,
            0);

  const pid_t pid = prog.Start({prog.Path("mail/*.*")});
  pid_t archiver = 0;
  for (int i = 0; i < 1000 && archiver == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = fs::exists(prog.prog("ARCHIVER.TXT"))
                                 ? TempDir::ReadFile(prog.prog("ARCHIVER.TXT"))
                                 : std::string();
    if (!text.empty() && text.back() == '\n') archiver = std::stoi(text);
  }
  ASSERT_GT(archiver, 0) << "the archiver did not start";
  ::kill(pid, SIGKILL);
  EXPECT_EQ(WaitExit(pid), 128 + SIGKILL);

  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {  // up to 10 s
    gone = !ProcessRuns(archiver);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the archiver outlived the run";
  if (!gone) ::kill(archiver, SIGKILL);
}

}  // namespace
}  // namespace js::testing
