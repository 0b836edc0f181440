#include "bundles/bundle_lines.h"

#include <gtest/gtest.h>

namespace js {
namespace {

TEST(BundleLines, UnpackingAndRepacking) {
  EXPECT_EQ(UnpackingLine(3, "/in/0001F00D.MO0"), "* Unpacking [ZIP] : /in/0001F00D.MO0");
  EXPECT_EQ(RepackingLine(7, "/in/0001F00D.MO0"), "  Repacking [ARJ] : /in/0001F00D.MO0");
}

TEST(BundleLines, SizeSummaryWidthsAndOverflow) {
  EXPECT_EQ(SizeSummaryLine(3000, 12000),
            "  Archive:     3000b, PKT-size:    12000b, Compression:  25%");
  // The quotient 16393 has five digits: "?" and its last two.
  EXPECT_EQ(SizeSummaryLine(10000, 61),
            "  Archive:    10000b, PKT-size:       61b, Compression: ?93%");
  // Sizes too long for eight characters; no 32-bit overflow in the product.
  EXPECT_EQ(SizeSummaryLine(3000000000, 123456789),
            "  Archive: ?0000000b, PKT-size: ?3456789b, Compression: ?30%");
}

}  // namespace
}  // namespace js
