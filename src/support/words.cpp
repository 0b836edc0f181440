#include "support/words.h"

#include <algorithm>
#include <cstddef>

namespace js {
namespace {

constexpr size_t kMaxWord = 80;

// Finds word n (1 or more): *start is its 0-based offset and *length its
// length; false when the text has fewer than n words.
bool FindWord(std::string_view text, int n, size_t* start, size_t* length) {
  if (n <= 0) return false;
  size_t p = 0;
  size_t word_start = 0;
  for (int i = 0; i < n; ++i) {
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    word_start = p;
    while (p < text.size() && text[p] != ' ') ++p;
  }
  if (p == word_start) return false;
  *start = word_start;
  *length = p - word_start;
  return true;
}

}  // namespace

std::string TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

std::string WordAt(std::string_view text, int n) {
  size_t start = 0, length = 0;
  if (!FindWord(text, n, &start, &length)) return {};
  return std::string(text.substr(start, std::min(length, kMaxWord)));
}

std::string DeleteWord(std::string_view text, int n) {
  std::string out(text);
  size_t start = 0, length = 0;
  if (FindWord(text, n, &start, &length)) out.erase(start, length);
  return out;
}

}  // namespace js
