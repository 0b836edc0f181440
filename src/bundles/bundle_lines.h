// The operator lines of bundle processing.  Pure formatting; paths are
// shown as they are on disk.
#pragma once

#include <cstdint>
#include <string>

namespace js {

// "* Unpacking [ZIP] : <path>"
std::string UnpackingLine(int type, const std::string& path);
// "  Repacking [ZIP] : <path>"
std::string RepackingLine(int type, const std::string& path);

// "  Archive: " + bundle size in 8 + "b, PKT-size: " + packet bytes in 8 +
// "b, Compression: " + (bundle size * 100 / packet bytes) in 3 + "%".
// Numbers are right-aligned; one too long for its width shows "?" and its
// last width-1 digits.  packet_bytes must be greater than 0.
std::string SizeSummaryLine(int64_t bundle_size, int64_t packet_bytes);

// Warnings of the sound forms this program adds.
std::string NoUnpackCommandLine(int type, const std::string& path);
std::string NoPackCommandLine(int type, const std::string& path);    // before unpacking
std::string NotRepackedLine(int type, const std::string& path);      // at repacking
std::string UnpackFailedLine(const std::string& path);
// "! Repack failed, N messages stay in the bundle: PATH" (left unchanged).
std::string RepackFailedLine(int32_t staying, const std::string& path);
std::string KeptInWorkLine(int packets_left, const std::string& path);
std::string WorkUnreadableLine(const std::string& path);
std::string WorkNotClearLine(const std::string& path);

}  // namespace js
