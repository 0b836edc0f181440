// DOS wildcard matching, widened to host names of any length.
//
// A pattern with a dot is matched as DOS does: its name part against the
// name's part before the last dot, its extension against the part after
// it (empty when the name has no dot), so "*.*" matches every name and
// "*.PKT" only names ending in ".pkt" in any case.  A pattern without a
// dot is matched against the whole name, so "*" matches every name too.
// Within a part, "*" matches any run of characters, "?" one character, or
// none where only wildcards remain to the end of the part ("FOO?????"
// matches "FOO").  Letters compare without regard to case (ASCII).
#include <cstddef>
#include <string_view>

#include "platform/wildcard.h"

namespace js {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool OnlyWildcards(std::string_view p) {
  for (char c : p) {
    if (c != '*' && c != '?') return false;
  }
  return true;
}

// Matches one part.  Iterative with a single backtrack point for the last
// "*", which is enough for patterns of "*" and "?".
bool MatchPart(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t star_p = std::string_view::npos, star_n = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      star_p = ++pi;
      star_n = ni;
    } else if (pi < p.size() && (p[pi] == '?' || Upper(p[pi]) == Upper(n[ni]))) {
      ++pi;
      ++ni;
    } else if (star_p != std::string_view::npos) {
      pi = star_p;
      ni = ++star_n;
    } else {
      return false;
    }
  }
  // The name is used up: what is left of the pattern may only be wildcards,
  // which then match nothing.
  return OnlyWildcards(p.substr(pi));
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t pdot = pattern.rfind('.');
  if (pdot == std::string_view::npos) return MatchPart(pattern, name);
  size_t ndot = name.rfind('.');
  std::string_view nname = ndot == std::string_view::npos ? name : name.substr(0, ndot);
  std::string_view next = ndot == std::string_view::npos ? std::string_view() : name.substr(ndot + 1);
  return MatchPart(pattern.substr(0, pdot), nname) && MatchPart(pattern.substr(pdot + 1), next);
}

}  // namespace js
