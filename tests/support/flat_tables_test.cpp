// The flat tables the flood rules count with, against the standard maps
// on random keys: same numbers, same answers, through many growths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "support/string_interner.h"
#include "support/u64_map.h"

namespace js {
namespace {

TEST(StringInterner, AgreesWithAMapThroughGrowth) {
  std::mt19937_64 random(5);
  StringInterner interner;
  std::unordered_map<std::string, uint32_t> plain;
  for (int i = 0; i < 50000; ++i) {
    // Short keys so that many repeat; some empty, some with zero bytes.
    std::string key(random() % 6, '\0');
    for (char& c : key) c = static_cast<char>("ab\0Z"[random() % 4]);
    if (random() % 3 == 0) key += std::to_string(random() % 20000);
    bool added = false;
    const uint32_t id = interner.Intern(key, &added);
    const auto [it, plain_added] = plain.try_emplace(key, static_cast<uint32_t>(plain.size()));
    ASSERT_EQ(added, plain_added) << i;
    ASSERT_EQ(id, it->second) << i;
    ASSERT_EQ(interner.Get(id), key);
  }
  EXPECT_EQ(interner.size(), plain.size());
  for (const auto& [key, id] : plain) EXPECT_EQ(interner.Find(key), id);
  EXPECT_EQ(interner.Find("not there"), StringInterner::kNone);
  interner.Clear();
  EXPECT_EQ(interner.size(), 0u);
  EXPECT_EQ(interner.Find("ab"), StringInterner::kNone);
  EXPECT_EQ(interner.Intern("ab"), 0u);
}

TEST(U64Map, AgreesWithAMapThroughGrowth) {
  std::mt19937_64 random(6);
  U64Map map;
  std::unordered_map<uint64_t, uint32_t> plain;
  for (uint32_t i = 0; i < 100000; ++i) {
    // Keys 0 and all ones, keys differing in high bits only, and random ones.
    const uint64_t key = i % 5 == 0 ? (random() % 64) << 58 : i % 7 == 0 ? ~0ull : random() % 40000;
    const auto [value, added] = map.FindOrAdd(key, i);
    const auto [it, plain_added] = plain.try_emplace(key, i);
    ASSERT_EQ(added, plain_added) << i;
    ASSERT_EQ(*value, it->second) << i;
    if (i % 11 == 0) *value = it->second = i + 1;  // values can be changed in place
  }
  EXPECT_EQ(map.size(), plain.size());
  for (const auto& [key, value] : plain) EXPECT_EQ(*map.FindOrAdd(key, 0).first, value);
}

}  // namespace
}  // namespace js
