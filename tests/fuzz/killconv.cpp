// KILLCONV on any QWIRN.OT: read in pieces of any size it converts as read
// whole, every line it writes is a KILLTEXT line of at most 255
// characters, and JUNKSIFT reads each back as a netmail rule for exactly
// the phrase it carries.
//
// Input: byte 0 picks the read piece size (1 to 256 bytes), the rest is
// QWIRN.OT.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/memory_host.h"
#include "killconv/killconv.h"
#include "support/text_layout.h"
#include "support/upper_case.h"
#include "support/words.h"

namespace {

std::string Convert(js::fuzz::MemoryHost& host, const std::string& input, size_t max_read) {
  host.files.clear();
  host.files["QWIRN.OT"] = input;
  host.max_read = max_read;
  js::ConvertKillList(host);
  return host.files["JUNKSIFT.INC"];
}

// What the configuration reader makes of one converted line.
void CheckReadBack(std::string_view line) {
  using namespace js;
  const std::string_view phrase = line.substr(kKillTextPrefix.size());
  if (phrase.find('\t') != std::string_view::npos) return;  // widened by the reader
  Configuration config;
  BeginConfiguration({}, &config);
  ApplyConfigurationLine(line, "/var/lib/junksift/", &config);
  const std::string expected = Cut(UpCaseText(TrimRight(TrimLeft(phrase))), kTextRuleMax);
  if (expected.empty()) {
    FUZZ_CHECK(config.kill_text.empty(), "a line without a phrase adds no rule");
    return;
  }
  FUZZ_CHECK(config.kill_text.size() == 1, "one rule per line");
  FUZZ_CHECK(config.kill_text[0].scope == kScopeNetmail, "a netmail rule");
  FUZZ_CHECK(config.kill_text[0].text == expected, "the rule is the phrase");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace js;
  static fuzz::MemoryHost* host = new fuzz::MemoryHost;
  if (size < 1) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string whole = Convert(*host, input, SIZE_MAX);
  FUZZ_CHECK(Convert(*host, input, size_t{1} + data[0]) == whole, "pieces convert as whole");

  size_t start = 0;
  while (start < whole.size()) {
    const size_t end = whole.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "every line ends in CR LF");
    const std::string_view line = std::string_view(whole).substr(start, end - start);
    FUZZ_CHECK(line.size() <= kMaxText, "line limit");
    FUZZ_CHECK(line.substr(0, kKillTextPrefix.size()) == kKillTextPrefix, "KILLTEXT prefix");
    CheckReadBack(line);
    start = end + 2;
  }
  return 0;
}
