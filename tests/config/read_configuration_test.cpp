// ReadConfiguration on real files through the real host: line ends, long
// lines, the DOS end-of-file mark, and a file that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "platform/host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

// Runs the reader with the temporary directory as current directory, as
// the program does with its own directory, and goes back afterwards.
class ReadConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir_ = host_.CurrentDir();
    ASSERT_TRUE(host_.ChangeDir(dir_.path()).ok());
  }
  void TearDown() override { (void)host_.ChangeDir(saved_dir_); }

  ConfigResult Read(const std::vector<std::string>& args = {"*.*"}) {
    return ReadConfiguration(host_, "JUNKSIFT.CFG", args, &config_);
  }

  Host& host_ = RealHost();
  testing::TempDir dir_;
  std::string saved_dir_;
  Configuration config_;
};

TEST_F(ReadConfigurationTest, ReadsEveryLineWhateverItsLineEnd) {
  const std::vector<std::string> lines = {
      "% sample",
      "ADDRESS 2:280/5555.1@fidonet",
      "NETMAIL Net",
      "KILLSUBJECT B " + std::string(5000, 's'),  // the rest past 255 is dropped
      "KILLFROM\tN\tJohn Doe",
      "",
      "UNPACK ZIP unzip -o -C -j",
      "KILLTEXT E viagra",  // last line, no line end
  };
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size()) text += end;
    }
    dir_.Write("JUNKSIFT.CFG", text);
    config_ = Configuration{};

    ASSERT_EQ(Read({"*.*", "/InBound"}), ConfigResult::kRead);
    EXPECT_TRUE(config_.inbound_mode);
    EXPECT_EQ(config_.own_address, (FtnAddress{2, 280, 5555, 1}));
    EXPECT_EQ(config_.netmail_dir, host_.CurrentDir() + "Net/");
    ASSERT_EQ(config_.kill_subject.size(), 1u);
    EXPECT_EQ(config_.kill_subject[0].text, std::string(70, 'S'));
    ASSERT_EQ(config_.kill_from.size(), 1u);
    EXPECT_EQ(config_.kill_from[0].scope, kScopeNetmail);
    EXPECT_EQ(config_.kill_from[0].text, "JOHN DOE");
    EXPECT_EQ(config_.unpack_commands[kArchiveZip], "unzip -o -C -j");
    ASSERT_EQ(config_.kill_text.size(), 1u);
    EXPECT_EQ(config_.kill_text[0].text, "VIAGRA");
  }
}

TEST_F(ReadConfigurationTest, ProblemsCarryTheirLineNumbers) {
  dir_.Write("JUNKSIFT.CFG",
             "\xEF\xBB\xBF% saved with a byte order mark\r\n"
             "KILLFROM N Spam King\n"
             "\r\n"
             "KILFROM N Spam King\r"
             "KILLSUBJECT B " + std::string(300, 's') + "\r\n"
             "KILLTEXT N");
  std::vector<ConfigProblem> problems;
  ASSERT_EQ(ReadConfiguration(host_, "JUNKSIFT.CFG", {"*.*"}, &config_, &problems),
            ConfigResult::kRead);
  std::vector<int> lines;
  for (const ConfigProblem& p : problems) lines.push_back(p.line);
  // The byte order mark is skipped, so the first line is a comment.
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 5, 6}));
  EXPECT_NE(problems[0].why.find("KILFROM"), std::string::npos);
  EXPECT_NE(problems[1].why.find("longer than 255"), std::string::npos);
  EXPECT_NE(problems[3].why.find("KILLTEXT without text"), std::string::npos);
  EXPECT_EQ(LinesNotTaken(problems), 3);
  ASSERT_EQ(config_.kill_from.size(), 1u);  // the good line still counts
}

TEST_F(ReadConfigurationTest, CtrlZEndsTheFile) {
  dir_.Write("JUNKSIFT.CFG", "NETRETURN\r\n\x1aSOUND\r\n");
  ASSERT_EQ(Read(), ConfigResult::kRead);
  EXPECT_TRUE(config_.net_return);
  EXPECT_FALSE(config_.sound_on);
}

TEST_F(ReadConfigurationTest, EmptyFileGivesTheDefaults) {
  dir_.Write("JUNKSIFT.CFG", "");
  config_.kill_from.push_back(TextRule{kScopeBoth, "OLD"});
  ASSERT_EQ(Read(), ConfigResult::kRead);
  EXPECT_TRUE(config_.kill_from.empty());
  EXPECT_EQ(config_.log_file_name, "JUNKSIFT.LOG");
}

// Only a file that is not there is "missing"; one that is there but
// cannot be read says so.
TEST_F(ReadConfigurationTest, MissingOrUnreadableFileIsReported) {
  EXPECT_EQ(Read({"*.*", "/INBOUND"}), ConfigResult::kMissing);
  EXPECT_TRUE(config_.inbound_mode);  // set before the file is opened

  dir_.MakeDir("JUNKSIFT.CFG");
  EXPECT_EQ(Read(), ConfigResult::kUnreadable);
}

}  // namespace
}  // namespace js
