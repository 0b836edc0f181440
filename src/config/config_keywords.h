// The keywords of JUNKSIFT.CFG, one row each: how the line's arguments are
// read, which setting or table takes the value, and a one-line description
// (the keyword list of junksift(1) carries the same text).  The reader
// parses by this table, `--check` counts the rule tables it names, and an
// unknown word is matched against it for the nearest keyword.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "config/config.h"
#include "support/charset.h"

namespace js {

// How the words after a keyword are read.
enum class KeywordArguments : uint8_t {
  kNone,             // nothing: the setting is switched on
  kDirectory,        // a path, made absolute, ending in "/"
  kFile,             // a path, made absolute
  kPersonName,       // the rest of the line as written, up to kPersonNameMax
  kCount,            // a number written as digits (in KeywordRow::unit)
  kAddress,          // zone:net/node.point[@domain]
  kArchiverCommand,  // an archive type name, then a command
  kRule,             // a scope word, then a text
  kAreaRule,         // an area name, then a sender name
  kCharset,          // a character set name
};

// The setting or table a keyword's value goes to.
using KeywordTarget =
    std::variant<bool Configuration::*, std::string Configuration::*, int32_t Configuration::*,
                 FtnAddress Configuration::*, ArchiverCommands Configuration::*,
                 std::vector<TextRule> Configuration::*, std::vector<AreaRule> Configuration::*,
                 std::optional<Charset> Configuration::*>;

struct KeywordRow {
  std::string_view keyword;  // upper case
  KeywordArguments arguments;
  KeywordTarget target;
  std::string_view description;
  // kCount: what the number counts ("seconds").
  std::string_view unit = {};
  // kRule, kAreaRule: how many rules the table holds; kRule: the longest
  // text it keeps and what a rule without text matches (empty: a line
  // without text is dropped, as such a rule would match everything).
  size_t capacity = 0;
  size_t max_length = 0;
  std::string_view empty_text_matches = {};
};

// Every keyword, in the order the keyword list shows them.
std::span<const KeywordRow> ConfigKeywords();

// The row of an upper-case keyword; nullptr when it is none.
const KeywordRow* FindKeyword(std::string_view upper_word);

// True for the rows that make rules (kRule, kAreaRule).
bool IsRuleTable(const KeywordRow& row);

// The number of rules in the table a rule row names (0 for other rows).
size_t RuleCount(const KeywordRow& row, const Configuration& config);

}  // namespace js
