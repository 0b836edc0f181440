#include "rules/rules.h"

#include <array>
#include <vector>

#include "rules/rule_evaluation.h"
#include "support/stored_name.h"
#include "support/upper_case.h"

namespace js {

namespace rule_evaluation {

bool StartsWithAreaLine(const std::string& text) {
  std::string head = UpCaseText(std::string_view(text).substr(0, 5));
  return head == "AREA:" || head == "\x01" "AREA";
}

// The text's own zero byte and its end also end the line, so a text
// without a CR never reads past the message.
std::string AreaAsWritten(const std::string& text, size_t* position) {
  constexpr size_t kAreaLineMax = 60;
  size_t pos = 5;
  std::string area;
  while (pos < text.size() && text[pos] != '\r' && text[pos] != '\0' && area.size() < kAreaLineMax) {
    area += text[pos++];
  }
  *position = pos;
  return area;
}

}  // namespace rule_evaluation

namespace {

using rule_evaluation::AreaAsWritten;
using rule_evaluation::StartsWithAreaLine;

constexpr size_t kKludgeLineMax = 128;
constexpr size_t kProtectedCompareMax = 79;

// The rules as the configuration holds them, every text upper-cased
// through the program's table.
class TableRules {
 public:
  TableRules(const Configuration& config, const KillTextMatcher& matcher)
      : config_(config), matcher_(matcher) {}
  std::string Fold(std::string_view text) const { return UpCaseText(text); }
  std::string UpperBytes(std::string_view text) const { return UpCaseText(text); }
  const std::vector<TextRule>& kill_from() const { return config_.kill_from; }
  const std::vector<TextRule>& kill_to() const { return config_.kill_to; }
  const std::vector<TextRule>& kill_subject() const { return config_.kill_subject; }
  const std::vector<AreaRule>& area_kill() const { return config_.area_kill; }
  const std::vector<TextRule>& kill_kludge() const { return config_.kill_kludge; }
  int KillText(const std::string& text, bool is_netmail) const {
    if (config_.kill_text.empty()) return -1;
    const int last = matcher_.LastMatch(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        is_netmail);
    return last >= 0 && static_cast<size_t>(last) < config_.kill_text.size() ? last : -1;
  }
  std::string ShownText(int rule) const { return config_.kill_text[static_cast<size_t>(rule)].text; }

 private:
  const Configuration& config_;
  const KillTextMatcher& matcher_;
};

// One built-in protected sender, enciphered (see DecodeStoredName).
struct StoredName {
  const char* bytes;
  size_t length;
  uint32_t key;
  uint16_t add, step;
};

// Mail robots whose mail must keep flowing even when a rule hits it (area
// and file managers), and this program's own default sender name.
constexpr std::array<StoredName, 7> kProtectedSenders = {{
    {"\x15\x09\x49\xDF\x5B\xFA\x2D", 7, 0x5A17C3E9u, 0x003D, 0x0011},
    {"\x13\xE0\x44\xD6\x6B\x5F\x49", 7, 0x6B173350u, 0x01B8, 0x0058},
    {"\xCA\x45\xDE\x49\x27\xC1\x17", 7, 0x687BE887u, 0x0C15, 0x01BB},
    {"\x51\xF5\x0A\xB3\xCC\x2C\xD5", 7, 0x1595328Eu, 0x54A0, 0x08AA},
    {"\xD6\x85\x04\x38\x31\x78", 6, 0xF18FB065u, 0x506D, 0x2B55},
    {"\x2C\xF1\x27\x62", 4, 0x2A6C510Cu, 0x3308, 0xD8AC},
    {"\x5E\x7F\xE9\xCD\x2E\x05\x60\x0E\xBE\x07\x05\x72\x1D\x57\xC3\x4F\x45\x0E\xBD\x57\x82\x3E"
     "\xB0\x41\x8A",
     25, 0x58C75383u, 0x6545, 0x3B5F},
}};

}  // namespace

MatchResult TestMessage(const Configuration& config, const KillTextMatcher& matcher,
                        const PackedMessage& message) {
  return rule_evaluation::Evaluate(TableRules(config, matcher), message);
}

std::string AreaLabel(const PackedMessage& message, size_t* text_position) {
  *text_position = 0;
  if (!StartsWithAreaLine(message.text)) return "Netmail";
  return AreaAsWritten(message.text, text_position);
}

bool NextKludgeLine(const std::string& text, size_t* position, std::string* line) {
  line->clear();
  size_t pos = *position;
  if (pos >= text.size()) return false;
  // Find the next 0x01; without one the position rests on the last byte.
  while (text[pos] != '\x01' && pos + 1 < text.size()) ++pos;
  bool found = false;
  if (text[pos] == '\x01') {
    // The line runs to CR or LF; the text's zero byte and its end stop it
    // too, so a last line without CR never reads past the message.
    for (++pos; pos < text.size(); ++pos) {
      char c = text[pos];
      if (c == '\r' || c == '\n' || c == '\0') break;
      found = true;
      if (line->size() < kKludgeLineMax) *line += c;
    }
  }
  *position = pos;
  return found;
}

bool IsProtectedSender(std::string_view sender_name) {
  const std::string name = UpCaseText(sender_name.substr(0, kProtectedCompareMax));
  bool protected_sender = false;
  // Every name is decoded just before its comparison and all are compared,
  // so a call costs the same whoever the sender is.
  for (const StoredName& stored : kProtectedSenders) {
    std::string plain = DecodeStoredName(std::string_view(stored.bytes, stored.length), stored.key,
                                         stored.add, stored.step);
    if (plain == name) protected_sender = true;
  }
  return protected_sender;
}

}  // namespace js
