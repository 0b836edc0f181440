#include "rules/text_fingerprint.h"

#include <string>

#include "support/digest.h"
#include "support/unicode_case.h"

namespace js {

namespace {

// Distinct from the spam archive's digests: a text key never equals one.
constexpr uint64_t kSeed = 0x4a53'5458'5446'5031;  // "JSTXTFP1"
constexpr size_t kMaxInitials = 4;

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// Lines a tosser or editor adds or changes, by their bytes.
bool IsControlLine(std::string_view line, bool first) {
  if (!line.empty() && line[0] == '\x01') return true;  // kludge
  if (first && StartsWith(line, "AREA:")) return true;
  if (StartsWith(line, "SEEN-BY:")) return true;
  if (line == "---" || StartsWith(line, "--- ")) return true;
  return StartsWith(line, " * Origin:");
}

}  // namespace

bool IsQuotedLine(std::u32string_view chars) {
  size_t i = 0;
  while (i < chars.size() && IsBlank(chars[i])) ++i;
  for (size_t initials = 0; i < chars.size() && initials <= kMaxInitials; ++i, ++initials) {
    if (chars[i] == U'>') return true;
    if (IsBlank(chars[i]) || chars[i] == U'<') return false;
  }
  return false;
}

std::optional<uint64_t> TextFingerprint(std::string_view body, const CharsetCodec& codec) {
  Digest64 digest(kSeed);
  std::string utf8;  // the kept text of one line, folded, blanks collapsed
  bool blank_pending = false, any = false, first = true;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = body.substr(start, end - start);
    start = end + 1;
    const bool first_line = first;
    if (!line.empty()) first = false;
    if (line.empty() || IsControlLine(line, first_line)) continue;
    const std::u32string chars = codec.Folded(line);
    if (IsQuotedLine(chars)) continue;
    utf8.clear();
    for (char32_t c : chars) {
      if (IsBlank(c)) {
        blank_pending = any;
        continue;
      }
      if (blank_pending) utf8 += ' ';
      blank_pending = false;
      any = true;
      AppendUtf8(c, &utf8);
    }
    blank_pending = any;  // the line end
    digest.Add(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  }
  if (!any) return std::nullopt;
  return digest.Value();
}

}  // namespace js
