/*
 * Adds up an image's block sizes and walks its blocks as one stream to cut them into parts.
 */
#include "swapexec/swap_image.h"

#include <algorithm>

namespace js {

int64_t SwapImageSize(const SwapImage& image) {
  int64_t total = 0;
  for (const auto& block : image) total += static_cast<int64_t>(block.size());
  return total;
}

std::vector<ImagePart> SplitImage(const SwapImage& image, size_t piece_size) {
  std::vector<ImagePart> parts;
  if (piece_size == 0) return parts;
  size_t stream_offset = 0;
  for (const auto& block : image) {
    size_t done = 0;
    while (done < block.size()) {
      size_t piece = stream_offset / piece_size;
      size_t piece_offset = stream_offset % piece_size;
      // Stops at the end of the block or the piece, whichever comes first. Blocks of 40,000 and
      // 1,000 bytes in 32,768-byte pieces give lengths 32,768, 7,232 and 1,000, the last at offset
      // 7,232 of piece 1.
      size_t length = std::min(block.size() - done, piece_size - piece_offset);
      parts.push_back({piece, piece_offset, block.data() + done, length});
      done += length;
      stream_offset += length;
    }
  }
  return parts;
}

}  // namespace js
