// The memory image the swap-exec engine moves out: the run's large blocks
// taken one after the other as one byte stream, and its cut into the
// store's pieces (16,384-byte EMS pages, 32,768-byte file writes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace js {

// The image as the blocks it consists of, in order.  Spans point into the
// blocks; they are not owned.
using SwapImage = std::vector<std::span<uint8_t>>;

// Total bytes of the image.
int64_t SwapImageSize(const SwapImage& image);

// One run of bytes that lies inside one piece and one block.
struct ImagePart {
  size_t piece;         // 0-based index of the piece (EMS page, file piece)
  size_t piece_offset;  // where the part starts inside its piece
  uint8_t* data;        // where the bytes are in memory
  size_t length;        // > 0
};

// Cuts the image into pieces of piece_size bytes (the last one shorter),
// each piece further cut where a block ends.  Parts come in image order,
// so their stream offsets are piece * piece_size + piece_offset and
// follow one another without gaps.  Empty blocks contribute nothing.
std::vector<ImagePart> SplitImage(const SwapImage& image, size_t piece_size);

}  // namespace js
