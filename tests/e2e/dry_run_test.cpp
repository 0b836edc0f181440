// --dry-run over the demo mail, outbound and inbound: every byte of the
// home directory, the mail, the netmail and the inbound directory stays
// as it was, no scratch directory is left, and the lines are those of a
// real run over the same files, marked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/program_run.h"

namespace js::testing {
namespace {

namespace fs = std::filesystem;

// Every entry below dir: its bytes, or "<dir>".
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    files[name] = e.is_directory() ? "<dir>" : TempDir::ReadFile(e.path().string());
  }
  return files;
}

// The texts of the log lines on the screen, without time and mark; the
// lines that differ by nature (the dry run's own line, the seconds used)
// are left out.
std::vector<std::string> LineTexts(const std::string& out) {
  std::vector<std::string> texts;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = out.substr(start, nl - start);
    if (!line.starts_with("| ") || line.size() < 19) continue;
    const std::string text = line.substr(19);
    if (text.starts_with("* Dry run") || text.find("Seconds used") != std::string::npos) continue;
    texts.push_back(text);
  }
  return texts;
}

class DryRun : public ::testing::Test {
 protected:
  DryRun() {
    prog_.root().MakeDir("netmail");
    prog_.root().MakeDir("inbound");
    prog_.root().MakeDir("scratch");
    fs::copy(JS_SOURCE_DIR "/demo/JUNKSIFT.CFG", prog_.prog("JUNKSIFT.CFG"));
    fs::copy(JS_SOURCE_DIR "/demo/JUNKSIFT.TXT", prog_.prog("JUNKSIFT.TXT"));
    fs::copy(JS_SOURCE_DIR "/demo/mail", prog_.Path("mail"), fs::copy_options::recursive);
    // What earlier runs left: the archive, its numbers, the log.
    prog_.root().Write("prog/SPAMMED/HIGHEST.DAT", std::string("\x05\0\0\0", 4));
    prog_.root().Write("prog/SPAMMED/00000005.PKT", "an earlier removal");
    prog_.root().Write("prog/SPAMMED/REPACK.SH", "#!/bin/sh\n");
    prog_.root().Write("prog/JUNKSIFT.LOG", "earlier lines\r\n");
    prog_.root().Write("netmail/1.msg", "an earlier message");
  }


  ProgramDir prog_;
};

TEST_F(DryRun, LeavesEveryByteAndWritesTheLinesOfARealRun) {
  for (const bool inbound : {false, true}) {
    SCOPED_TRACE(inbound ? "inbound" : "outbound");
    std::vector<std::string> args = {"--dry-run", prog_.Path("mail/*.*")};
    if (inbound) args.push_back("/INBOUND");
    const auto before = Snapshot(prog_.root().path());

    const RunOutput dry = prog_.Run(args, "TMPDIR=" + ShellQuote(prog_.Path("scratch")));
    ASSERT_EQ(dry.exit_code, 0) << dry.out;
    EXPECT_EQ(Snapshot(prog_.root().path()), before);
    EXPECT_NE(dry.out.find("DRY  | * Dry run: no mail or other file is created, changed or"),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("DRY  |   Moved to     : SPAMMED/"), std::string::npos);
    EXPECT_EQ(dry.out.find(" SPAM | "), std::string::npos);

    // The same run for real, over the same files, says the same.
    args.erase(args.begin());
    const RunOutput real = prog_.Run(args);
    ASSERT_EQ(real.exit_code, 0) << real.out;
    EXPECT_EQ(LineTexts(dry.out), LineTexts(real.out));
    EXPECT_NE(Snapshot(prog_.root().path()), before);  // the real run did change things

    // Back to the mail as it came for the next round.
    fs::remove_all(prog_.Path("mail"));
    fs::copy(JS_SOURCE_DIR "/demo/mail", prog_.Path("mail"), fs::copy_options::recursive);
    fs::remove_all(prog_.Path("inbound"));
    prog_.root().MakeDir("inbound");
  }
}

}  // namespace
}  // namespace js::testing
