// A hash map keyed by strings that is asked with string_views, so that a
// lookup builds no string: only a key that is added is copied.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace js {

struct StringKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};

template <typename Value>
using StringKeyMap = std::unordered_map<std::string, Value, StringKeyHash, std::equal_to<>>;

// The entry for key, added with `value` when there is none; true in
// .second when it was added.
template <typename Value>
std::pair<typename StringKeyMap<Value>::iterator, bool> FindOrAdd(StringKeyMap<Value>& map,
                                                                  std::string_view key,
                                                                  Value value) {
  const auto found = map.find(key);
  if (found != map.end()) return {found, false};
  return map.emplace(std::string(key), std::move(value));
}

}  // namespace js
