#include "swapexec/swap_image.h"

#include <gtest/gtest.h>

namespace js {
namespace {

// Every byte of every block lands exactly once, in image order, and no
// part straddles a piece or a block boundary.
TEST(SplitImage, CoversTheImageInOrderWithinPiecesAndBlocks) {
  std::vector<std::vector<uint8_t>> blocks = {
      std::vector<uint8_t>(5), std::vector<uint8_t>(40000), {}, std::vector<uint8_t>(16379),
      std::vector<uint8_t>(65000)};
  SwapImage image;
  for (auto& b : blocks) image.emplace_back(b.data(), b.size());
  const int64_t total = 5 + 40000 + 16379 + 65000;
  ASSERT_EQ(SwapImageSize(image), total);

  for (size_t piece_size : {size_t{16384}, size_t{32768}, size_t{7}}) {
    size_t stream = 0, block = 0, in_block = 0;
    for (const ImagePart& part : SplitImage(image, piece_size)) {
      while (in_block == blocks[block].size()) ++block, in_block = 0;
      ASSERT_GT(part.length, 0u);
      EXPECT_EQ(part.piece * piece_size + part.piece_offset, stream);
      EXPECT_LE(part.piece_offset + part.length, piece_size);
      EXPECT_EQ(part.data, blocks[block].data() + in_block);
      ASSERT_LE(in_block + part.length, blocks[block].size());
      stream += part.length;
      in_block += part.length;
    }
    EXPECT_EQ(stream, static_cast<size_t>(total)) << piece_size;
  }
}

}  // namespace
}  // namespace js
