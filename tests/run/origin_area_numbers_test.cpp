// The run's numbers for origin and area pairs, asked from two threads at
// once as the read-ahead's helper and the run ask them: one number per
// pair, dense, and the pair's names back for each.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run/origin_area_numbers.h"

namespace js {
namespace {

TEST(OriginAreaNumbers, OneDenseNumberPerPairFromTwoThreads) {
  OriginAreaNumbers numbers;
  constexpr int kPairs = 5000;
  const auto origin = [](int i) {
    return "2:5020/" + std::to_string(i);
  };
  std::vector<uint32_t> forward(kPairs), backward(kPairs);
  std::thread helper([&] {
    for (int i = 0; i < kPairs; ++i) forward[i] = numbers.Number(origin(i), "RU.SPAM");
  });
  for (int i = kPairs - 1; i >= 0; --i) backward[i] = numbers.Number(origin(i), "RU.SPAM");
  helper.join();
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(std::set<uint32_t>(forward.begin(), forward.end()).size(), size_t{kPairs});
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_LT(forward[i], uint32_t{kPairs});
    std::string key;
    numbers.AppendKey(forward[i], &key);
    EXPECT_EQ(key, origin(i) + std::string(1, '\0') + "RU.SPAM");
  }
  // Another area is another pair.
  EXPECT_EQ(numbers.Number(origin(0), "RU.TALK"), uint32_t{kPairs});
}

}  // namespace
}  // namespace js
