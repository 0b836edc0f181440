/*
 * Checks how a packet header is shown as text, first the address pair alone and then the whole
 * summary line with file name, message count and size. Each header is built as raw bytes by
 * PacketHeaderBytes and copied into a PacketHeader by HeaderOf, so the formatting starts from the
 * packet's own layout. The expected strings include their blanks, because the columns are part of
 * the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftn/packet_header.h"
#include "testing/packet_builder.h"

namespace js {
namespace {

using testing::PacketHeaderBytes;
using testing::PktAddress;

PacketHeader HeaderOf(const std::string& bytes) {
  PacketHeader h;
  // Copies as many bytes as the header array holds, so the string must be at least that long.
  std::memcpy(h.bytes.data(), bytes.data(), h.bytes.size());
  return h;
}

TEST(PacketHeaderText, AddressText) {
  std::string zones_differ = PacketHeaderBytes({2, 236, 100, 5}, {2, 236, 200, 0});
  zones_differ[46] = 3;  // the Type 2+ zone copy disagrees
  struct Case {
    std::string header;
    // "Point 7" is the short form for a node writing to its own point. Without agreeing zones,
    // both the zones and the point are left out.
    std::string text;
  } cases[] = {
      {PacketHeaderBytes({2, 236, 100, 5}, {2, 236, 200, 0}), "2:236/100.5 -> 2:236/200"},
      {PacketHeaderBytes({2, 236, 100, 0}, {2, 236, 100, 7}), "2:236/100 -> Point 7"},
      {PacketHeaderBytes({2, 236, 100, 3}, {2, 236, 100, 7}), "2:236/100.3 -> 2:236/100.7"},
      {PacketHeaderBytes({1, 2, 3, 0}, {65535, 65535, 65535, 65535}),
       "1:2/3 -> 65535:65535/65535.65535"},
      {PacketHeaderBytes({2, 236, 100, 0}, {2, 236, 200, 0}, false), "236/100 -> 236/200"},
      {zones_differ, "236/100 -> 236/200"},
  };
  for (const Case& c : cases) {
    std::string expected = c.text;
    // Short pairs are padded to 28 characters and longer ones are not cut: the 32 characters of
    // the 65535 case stay whole.
    if (expected.size() < 28) expected.resize(28, ' ');
    EXPECT_EQ(PacketAddressText(HeaderOf(c.header)), expected + " ") << c.text;
  }
}

TEST(PacketHeaderText, SummaryLine) {
  const PacketHeader h = HeaderOf(PacketHeaderBytes({2, 236, 100, 5}, {2, 236, 200, 0}));
  EXPECT_EQ(PacketSummaryLine("/mail/out/0000FFFF.PKT", h, 3, 1234),
            "  0000FFFF.PKT 2:236/100.5 -> 2:236/200" + std::string(5, ' ') + "   3msg    1234b");
  // The size column is eight wide. 123456789 has nine digits, so a question mark and the last
  // seven digits are shown.
  EXPECT_EQ(PacketSummaryLine("x.pkt", h, 2500, 123456789),
            "  x.pkt 2:236/100.5 -> 2:236/200" + std::string(5, ' ') + "2500msg?3456789b");
}

}  // namespace
}  // namespace js
