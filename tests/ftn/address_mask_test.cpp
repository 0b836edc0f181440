// FTN address texts and address masks: what parses, what matches.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ftn/address_mask.h"
#include "ftn/ftn_address.h"

namespace js {
namespace {

// The parser must use up the whole text, so a trailing blank, a second point or a second @ refuses
// it instead of giving the part that was readable. The domain is checked but not kept:
// "2:5020/1234.5@fidonet" and the same text without the domain both give {2, 5020, 1234, 5}.
// Leading zeros are allowed within five digits.
TEST(ParseFtnAddress, TakesWellFormedAddressesOnly) {
  struct Case {
    std::string text;
    std::optional<FtnAddress> address;
  } cases[] = {
      {"2:5020/1234", FtnAddress{2, 5020, 1234, 0}},
      {"2:5020/1234.5", FtnAddress{2, 5020, 1234, 5}},
      {"2:5020/1234.5@fidonet", FtnAddress{2, 5020, 1234, 5}},
      {"2:5020/1234@fido-net.org", FtnAddress{2, 5020, 1234, 0}},
      {"65535:65535/65535.65535", FtnAddress{65535, 65535, 65535, 65535}},
      {"00002:05020/0", FtnAddress{2, 5020, 0, 0}},
      {"", std::nullopt},
      {"5020/1234", std::nullopt},      // no zone
      {"2:5020", std::nullopt},         // no node
      {"0:5020/1", std::nullopt},       // zone 0 does not exist
      {"2:5020/65536", std::nullopt},   // beyond 16 bits
      {"2:5020/123456", std::nullopt},  // six digits
      {"2:5020/99999999999999999999", std::nullopt},
      {"4294967298:5020/1", std::nullopt},  // would wrap to 2 in 32 bits
      {"2:-1/1", std::nullopt},
      {"2:+1/1", std::nullopt},
      {"2: 5020/1", std::nullopt},
      {"2:5020/1 ", std::nullopt},
      {"2:5020/1x", std::nullopt},
      {"2:5020/1234.", std::nullopt},
      {"2:5020/1234.5.6", std::nullopt},
      {"2:5020/1234@", std::nullopt},
      {"2:5020/1234@fido net", std::nullopt},
      {"2:5020/1234@fido@net", std::nullopt},
      {"2:5020/1234@" + std::string(65, 'x'), std::nullopt},
      {"2:50:20/1", std::nullopt},
  };
  for (const Case& c : cases) {
    // An empty optional equals only another empty one, so a refused text cannot pass for an
    // address of zeros. The quotes in the failure output make leading and trailing blanks visible.
    EXPECT_EQ(ParseFtnAddress(c.text), c.address) << '"' << c.text << '"';
  }
}

// Point 0 stands for the node itself. The text leaves it out, and ParseFtnAddress reads a missing
// point back as 0.
TEST(FtnAddressText, ShowsThePointOnlyWhenThereIsOne) {
  EXPECT_EQ(FtnAddressText({2, 5020, 1234, 0}), "2:5020/1234");
  EXPECT_EQ(FtnAddressText({2, 5020, 1234, 5}), "2:5020/1234.5");
}

// Parses a mask that the calling test expects to be valid. Masks that must be refused go to
// ParseAddressMask directly.
AddressMask Mask(const std::string& text) {
  AddressMask mask;
  const Status status = ParseAddressMask(text, &mask);
  // A fatal ASSERT works only in functions returning void, so a failed parse is recorded here and
  // the caller still goes on with the returned mask.
  EXPECT_TRUE(status.ok()) << text << ": " << status.message();
  return mask;
}

TEST(AddressMask, EachFormMatchesWhatItNamesAndNothingElse) {
  // Except for far, each address differs from node in a single part, so a wrong match shows which
  // part the mask failed to compare. longer_node begins with the same digits, 1234 in 12345, and
  // would match if numbers were compared as text prefixes.
  const FtnAddress node{2, 5020, 1234, 0}, point{2, 5020, 1234, 5}, other_point{2, 5020, 1234, 6},
      neighbour{2, 5020, 1235, 0}, longer_node{2, 5020, 12345, 0}, other_net{2, 5021, 1234, 0},
      other_zone{1, 5020, 1234, 0}, far{3, 1, 1, 1};
  struct Case {
    std::string mask;
    FtnAddress address;
    bool matches;
  } cases[] = {
      // The node itself, point 0 only.
      {"2:5020/1234", node, true},
      {"2:5020/1234", point, false},
      {"2:5020/1234", neighbour, false},
      {"2:5020/1234", longer_node, false},
      {"2:5020/1234", other_zone, false},
      {"2:5020/1234.0", node, true},
      {"2:5020/1234@fidonet", node, true},
      // The node and its points.
      {"2:5020/1234.*", node, true},
      {"2:5020/1234.*", point, true},
      {"2:5020/1234.*", neighbour, false},
      {"2:5020/1234.*", other_net, false},
      // One point.
      {"2:5020/1234.5", point, true},
      {"2:5020/1234.5", other_point, false},
      {"2:5020/1234.5", node, false},
      // A net, its nodes and their points.
      {"2:5020/*", node, true},
      {"2:5020/*", point, true},
      {"2:5020/*", neighbour, true},
      {"2:5020/*", other_net, false},
      {"2:5020/*", other_zone, false},
      {"2:5020/*.*", point, true},
      // A zone.
      {"2:*", point, true},
      {"2:*", other_net, true},
      {"2:*", other_zone, false},
      {"2:*/*.*", far, false},
      {"2:*/*.*", node, true},
      // Everything.
      {"*", far, true},
      {"*", point, true},
      {"*:*/*.*", far, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Mask(c.mask).Matches(c.address), c.matches)
        << c.mask << " vs " << FtnAddressText(c.address);
  }
}

TEST(AddressMask, WritesItsShortestForm) {
  // The first element names std::pair so that the type of the list can be deduced; the bare braces
  // after it then convert to that type.
  for (auto [written, shortest] : {std::pair{"2:*/*.*", "2:*"},
                                   {"*:*", "*"},
                                   {"2:5020/*.*", "2:5020/*"},
                                   {"2:5020/1234.0", "2:5020/1234"},
                                   {"2:5020/1234.*@fidonet", "2:5020/1234.*"},
                                   {"2:5020/1234.5", "2:5020/1234.5"}}) {
    EXPECT_EQ(Mask(written).Text(), shortest) << written;
  }
}

TEST(AddressMask, RefusesBadMasksWithAReason) {
  struct Case {
    std::string mask;
    std::string reason;  // part of the message
  } cases[] = {
      {"", "empty"},
      {"2", "no net and node"},
      {"2:5020", "no node"},
      {"*:5020/1", "net number after a wildcard"},
      {"2:*/1", "node number after a wildcard"},
      {"2:5020/*.5", "point number after a wildcard"},
      {"2:5020/x", "node must be"},
      {"2:5020/1*", "node must be"},
      {"2:5020/70000", "node must be"},
      {"2:5020/1234.", "point must be"},
      {"2:5020/1234.5.6", "point must be"},
      {"0:*", "zone 0"},
      {"2:5020/1@", "empty domain"},
  };
  for (const Case& c : cases) {
    AddressMask mask;
    const Status status = ParseAddressMask(c.mask, &mask);
    // Ends the test at the first mask wrongly accepted, since the message checks below need a
    // failed status.
    ASSERT_FALSE(status.ok()) << c.mask;
    // The mask is searched for together with its quotes; a bare 2, for example, could be found in
    // some other part of the message.
    EXPECT_NE(status.message().find("\"" + c.mask + "\""), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.reason), std::string::npos) << status.message();
  }
}

}  // namespace
}  // namespace js
