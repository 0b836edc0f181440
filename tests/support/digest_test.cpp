// The digest depends on the bytes alone: not on how they are split into
// Add calls, and every byte, the length and the seed count.  Its values
// are kept between runs (text keys, message identities, the spam
// archive's index), so they never change.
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

TEST(Digest64, ValuesStayThoseEarlierRunsStored) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const struct {
    std::string bytes;
    uint64_t seed;
    uint64_t digest;
  } cases[] = {
      {"", 0, 0x48218226ff3cd4bfull},
      {"F", 0, 0x8e6b557de9ee9a07ull},
      {"FidoNet", 0, 0xf25ae00170d42882ull},
      {"FidoNet!", 0, 0xd8ecacc0de56cb77ull},
      {"FidoNet!!", 0, 0x17d7dcd3729ad7ffull},
      {"BUY CHEAP WIDGETS NOW! CALL 2:5020/1234.5 TODAY.", 0x4a53545854465031,
       0x109538aff23e5748ull},
      {"", 0x4D534749, 0x1fd7ca34ea217d9full},
      {bytes, 0, 0x7dd56f54010cb649ull},
      {bytes, 0x4D534749, 0xfd8f6f38cd565c76ull},
  };
  for (const auto& c : cases) {
    for (size_t part : {size_t{1}, size_t{5}, c.bytes.size() + 1}) {
      EXPECT_EQ(DigestInParts(c.bytes, part, c.seed), c.digest)
          << c.bytes.size() << " bytes, seed " << c.seed << ", parts of " << part;
    }
  }
}

}  // namespace
}  // namespace js
