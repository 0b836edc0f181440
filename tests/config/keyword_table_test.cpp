// The keyword table against what the operator reads about it: the keyword
// list of junksift(1) names every keyword of the table, and no other, with
// the table's description.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "config/config_keywords.h"
#include "testing/temp_dir.h"

namespace js {
namespace {

// The keywords and descriptions of the CONFIGURATION section of the man
// page: each entry is ".TP", then ".B KEYWORD" or ".BI "KEYWORD " ...",
// then the description on one line.
std::map<std::string, std::string> ManPageKeywords() {
  std::istringstream page(
      testing::TempDir::ReadFile(std::string(JS_SOURCE_DIR) + "/docs/man/junksift.1"));
  std::map<std::string, std::string> keywords;
  std::string line;
  bool in_section = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH ")) in_section = line == ".SH CONFIGURATION";
    if (!in_section || line != ".TP") continue;
    std::string head, description;
    std::getline(page, head);
    std::getline(page, description);
    std::string keyword = head.substr(head.find(' ') + 1);
    if (keyword.starts_with('"')) keyword.erase(0, 1);
    keyword = keyword.substr(0, keyword.find_first_of(" \""));
    for (size_t at; (at = description.find("\\-")) != std::string::npos;) description.erase(at, 1);
    keywords[keyword] = description;
  }
  return keywords;
}

TEST(KeywordTable, TheManPageListsEveryKeywordWithItsDescription) {
  std::map<std::string, std::string> table;
  for (const KeywordRow& row : ConfigKeywords()) {
    table[std::string(row.keyword)] = std::string(row.description);
  }
  EXPECT_EQ(ManPageKeywords(), table);
}

}  // namespace
}  // namespace js
