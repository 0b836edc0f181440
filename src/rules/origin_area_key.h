// An origin and area pair as one byte string, origin '\0' area: how the
// flood rules' tables and the store's batches key a pair (neither an
// address text nor an area tag holds a zero byte).  Pure.
#pragma once

#include <string>
#include <string_view>

namespace js {

// *key set to origin '\0' area (its memory reused).
inline void SetOriginAreaKey(std::string_view origin, std::string_view area, std::string* key) {
  key->assign(origin).append(1, '\0').append(area);
}

struct OriginArea {
  std::string_view origin;
  std::string_view area;
};

// The two parts of a key SetOriginAreaKey made (a key without the zero
// byte is all origin).
inline OriginArea SplitOriginAreaKey(std::string_view key) {
  const size_t cut = key.find('\0');
  if (cut == std::string_view::npos) return {key, {}};
  return {key.substr(0, cut), key.substr(cut + 1)};
}

}  // namespace js
