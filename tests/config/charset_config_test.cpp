// CHARSET and CONFIGCHARSET, rule texts kept as written, and the UTF-8
// byte order mark in front of the first line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "fuzz/memory_host.h"
#include "platform/host.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

Configuration Parse(const std::vector<std::string>& lines, ConfigProblems* problems = nullptr) {
  Configuration config;
  BeginConfiguration({"*.*"}, &config);
  int number = 0;
  for (const std::string& line : lines) {
    ConfigProblems found = ApplyConfigurationLine(line, "/fido/", &config, ++number);
    if (problems) problems->insert(problems->end(), found.begin(), found.end());
  }
  return config;
}

TEST(CharsetLines, NameTheSetsInAnyCaseAndSayWhatTheyCannotTake) {
  const Configuration none = Parse({"KILLTEXT B kot"});
  EXPECT_FALSE(none.CharsetsNamed());

  ConfigProblems none_found;
  const Configuration both = Parse({"charset +7_fido", "ConfigCharset utf-8 4"}, &none_found);
  EXPECT_TRUE(both.CharsetsNamed());
  EXPECT_EQ(both.MailCharset(), Charset::kCp866);
  EXPECT_EQ(both.RuleCharset(), Charset::kUtf8);
  EXPECT_TRUE(none_found.empty());  // a CHRS level after the name is fine

  // The rules default to the mail set; the mail set to CP437.
  EXPECT_EQ(Parse({"CHARSET KOI8-R"}).RuleCharset(), Charset::kKoi8R);
  const Configuration rules_only = Parse({"CONFIGCHARSET LATIN-1"});
  EXPECT_EQ(rules_only.MailCharset(), Charset::kCp437);
  EXPECT_EQ(rules_only.RuleCharset(), Charset::kLatin1);

  // A later line wins; a line that names no known set changes nothing.
  ConfigProblems problems;
  const Configuration bad =
      Parse({"CHARSET CP1251", "CHARSET KOI9 2", "CONFIGCHARSET", "CHARSET CP866 two"}, &problems);
  EXPECT_EQ(bad.charset, Charset::kCp866);
  EXPECT_EQ(bad.config_charset, std::nullopt);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_TRUE(problems[0].starts_with("unknown character set KOI9: line dropped; the sets are CP437"))
      << problems[0];
  EXPECT_TRUE(problems[1].starts_with("CONFIGCHARSET without a character set: line dropped"));
  EXPECT_EQ(problems[2], "words after the character set are ignored: two");
}

// A rule text too long for its record is cut where the rule will be read:
// in bytes through the program's table, in characters of the file's set
// once a set is named; the note shows what is kept.
TEST(CharsetLines, RuleTextsAreCountedAsTheyWillBeRead) {
  const std::string cyrillic_40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "ж";
    return s;
  }();
  ConfigProblems problems;
  Parse({"CONFIGCHARSET UTF-8", "KILLTEXT B " + cyrillic_40, "KILLFROM B " + cyrillic_40},
        &problems);
  ASSERT_EQ(problems.size(), 1u);  // 40 characters fit a KILLTEXT, not a KILLFROM
  EXPECT_EQ(problems[0], "text cut to 35 characters: " + cyrillic_40.substr(0, 70));
  problems.clear();
  Parse({"KILLTEXT B " + cyrillic_40}, &problems);  // 80 bytes through the table
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("text cut to 60 characters: "));
}

TEST(CharsetLines, RulesKeepTheirTextAsWrittenAndTheirLine) {
  const Configuration c = Parse({
      "% Russian rules",
      "KILLTEXT B   Купите диплом  ",
      "KILLFROM N Jürgen Müller",
      "AREAKILL ru.спам  Вася Пупкин ",
      "KILLSUBJECT E " + std::string(100, 'x'),
  });
  ASSERT_EQ(c.kill_text.size(), 1u);
  EXPECT_EQ(c.kill_text[0].written, "Купите диплом");
  EXPECT_EQ(c.kill_text[0].line, 2u);
  EXPECT_EQ(c.kill_from[0].written, "Jürgen Müller");
  EXPECT_EQ(c.kill_from[0].text, "JüRGEN MüLLER");  // the program's table leaves UTF-8 bytes alone here
  EXPECT_EQ(c.area_kill[0].area_written, "ru.спам");
  EXPECT_EQ(c.area_kill[0].sender_written, "Вася Пупкин");
  EXPECT_EQ(c.area_kill[0].line, 4u);
  EXPECT_EQ(c.kill_subject[0].written, std::string(100, 'x'));  // cut later, in characters
  EXPECT_EQ(c.kill_subject[0].text, std::string(70, 'X'));
}

class ByteOrderMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_dir_ = host_.CurrentDir();
    ASSERT_TRUE(host_.ChangeDir(dir_.path()).ok());
  }
  void TearDown() override { (void)host_.ChangeDir(saved_dir_); }

  Configuration Read(const std::string& text) {
    dir_.Write("JUNKSIFT.CFG", text);
    Configuration config;
    problems_.clear();
    EXPECT_EQ(ReadConfiguration(host_, "JUNKSIFT.CFG", {"*.*"}, &config, &problems_),
              ConfigResult::kRead);
    return config;
  }
  std::vector<ConfigProblem> problems_;

  Host& host_ = RealHost();
  testing::TempDir dir_;
  std::string saved_dir_;
};

TEST_F(ByteOrderMarkTest, IsSkippedAndNotedOnlyWhenNationalRulesAreReadInAnotherSet) {
  const std::string bom = "\xEF\xBB\xBF";
  const Configuration plain = Read(bom + "KILLTEXT B viagra\r\nKILLFROM B x\r\n");
  ASSERT_EQ(plain.kill_text.size(), 1u);  // the first line counts
  EXPECT_EQ(plain.kill_text[0].line, 1);
  EXPECT_EQ(plain.kill_from[0].line, 2);
  EXPECT_TRUE(problems_.empty());  // ASCII reads the same in every set

  Read(bom + "CONFIGCHARSET UTF-8\nCHARSET CP866\nKILLTEXT B кот\n");
  EXPECT_TRUE(problems_.empty());
  for (const char* charset : {"CHARSET CP866\n", ""}) {
    Read(bom + "KILLFROM B x\nKILLTEXT B кот\n" + charset);
    ASSERT_EQ(problems_.size(), 1u) << charset;
    EXPECT_EQ(problems_[0].line, 1);
    EXPECT_EQ(problems_[0].why, std::string("the file is UTF-8 (it begins with a byte order mark), "
                                            "but its rule texts are read as ") +
                                    (*charset ? "CP866" : "CP437") + ": write CONFIGCHARSET UTF-8");
  }
  Read("KILLTEXT B \xEF\xBB\xBF\r\n");  // only in front of the file
  EXPECT_TRUE(problems_.empty());
}

// A read may return fewer bytes than the mark has (a pipe, as with
// --config <(...)): the mark is still recognised, and a file that only
// begins like one keeps its bytes.
TEST(ByteOrderMarkPieces, IsFoundWhateverTheReadsReturn) {
  for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, SIZE_MAX}) {
    fuzz::MemoryHost host;
    host.max_read = piece;
    const std::string path = "/var/lib/junksift/JUNKSIFT.CFG";
    for (const auto& [file, first_rule] :
         std::vector<std::pair<std::string, std::string>>{
             {"\xEF\xBB\xBFKILLTEXT B viagra\r\n", "VIAGRA"},
             {"\xEF\xBBKILLTEXT B x\r\nKILLTEXT B viagra\r\n", "VIAGRA"},
             {"\xEF\xBB\xBF\x1aKILLTEXT B x\r\n", ""},
             {"\xEF", ""}}) {
      host.files[path] = file;
      Configuration config;
      std::vector<ConfigProblem> problems;
      ASSERT_EQ(ReadConfiguration(host, path, {"*.*"}, &config, &problems), ConfigResult::kRead);
      const std::string first = config.kill_text.empty() ? "" : config.kill_text.back().text;
      EXPECT_EQ(first, first_rule) << piece;
      // A broken mark makes line 1 an unknown keyword; a whole one is skipped.
      EXPECT_EQ(problems.size(), file.starts_with("\xEF\xBB\xBF") ? 0u : 1u) << piece;
    }
  }
}

// CHARSET and CONFIGCHARSET count from the top, wherever they stand: the
// rules above them are read, and their cuts counted, in the set named.
TEST_F(ByteOrderMarkTest, CharsetLinesCountWhereverTheyStand) {
  std::string long_rule = "KILLTEXT B ";
  for (int i = 0; i < 50; ++i) long_rule += "ё";
  const Configuration c = Read(long_rule + "\nCHARSET KOI8-R\nCONFIGCHARSET UTF-8\nCHARSET CP866\n");
  EXPECT_EQ(c.charset, Charset::kCp866);
  EXPECT_EQ(c.config_charset, Charset::kUtf8);
  EXPECT_TRUE(problems_.empty());  // 50 characters fit
}

}  // namespace
}  // namespace js
