// The digest depends on the bytes alone: not on how they are split into
// Add calls, and every byte, the length and the seed count.
#include <gtest/gtest.h>

#include <string>

#include "support/digest.h"

namespace js {
namespace {

uint64_t DigestInParts(const std::string& bytes, size_t part, uint64_t seed = 0) {
  Digest64 digest(seed);
  for (size_t at = 0; at < bytes.size(); at += part) {
    const std::string piece = bytes.substr(at, part);
    digest.Add(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
  }
  return digest.Value();
}

TEST(Digest64, SameBytesAnySplitOtherBytesOtherDigest) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const uint64_t whole = DigestInParts(bytes, bytes.size());
  for (size_t part : {1, 3, 7, 8, 9, 64, 999}) EXPECT_EQ(DigestInParts(bytes, part), whole) << part;

  std::string flipped = bytes;
  flipped[500] ^= 1;
  EXPECT_NE(DigestInParts(flipped, 64), whole);
  EXPECT_NE(DigestInParts(bytes + '\0', 64), whole);
  EXPECT_NE(DigestInParts(std::string("\0", 1), 1), DigestInParts("", 1));
  EXPECT_NE(DigestInParts(bytes, 64, 1), whole);
}

}  // namespace
}  // namespace js
