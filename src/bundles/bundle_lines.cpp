/*
 * Builds each line as a string and returns it without logging, so the caller chooses where it goes
 * and whether it counts as a problem. Progress lines start with "* " or two spaces and show the
 * type in brackets; warnings start with "! " and use the bare type name.
 */
#include "bundles/bundle_lines.h"

#include "config/config.h"
#include "support/number_text.h"

namespace js {

namespace {

// Right-aligned in width; a longer number shows "?" and its last width-1
// digits.  64-bit, so a large bundle never overflows the quotient.
std::string RightAlign(int64_t value, size_t width) {
  std::string digits = std::to_string(value);
  // Width must be at least 1, since width - 1 is unsigned. With width 8, 123456789 becomes
  // "?3456789", still 8 characters, so the columns keep their places.
  if (digits.size() > width) return "?" + digits.substr(digits.size() - (width - 1));
  return std::string(width - digits.size(), ' ') + digits;
}

std::string TypeTag(int type) { return "[" + ArchiveTypeName(type) + "]"; }

}  // namespace

std::string UnpackingLine(int type, const std::string& path) {
  return "* Unpacking " + TypeTag(type) + " : " + path;
}

std::string RepackingLine(int type, const std::string& path) {
  return "  Repacking " + TypeTag(type) + " : " + path;
}

std::string SizeSummaryLine(int64_t bundle_size, int64_t packet_bytes) {
  // Multiplying first keeps the percentage, and the division drops the fraction: 500 bytes of
  // bundle for 1500 of packets gives 50000 / 1500 = 33. Zero packet bytes yield 0 instead of a
  // division by zero.
  const int64_t ratio = packet_bytes > 0 ? bundle_size * 100 / packet_bytes : 0;
  return "  Archive: " + RightAlign(bundle_size, 8) + "b, PKT-size: " +
         RightAlign(packet_bytes, 8) + "b, Compression: " + RightAlign(ratio, 3) + "%";
}

std::string NoUnpackCommandLine(int type, const std::string& path) {
  return "! No UNPACK line for " + ArchiveTypeName(type) + ", bundle left alone: " + path;
}

std::string NoPackCommandLine(int type, const std::string& path) {
  return "! No PACKER line for " + ArchiveTypeName(type) + ", not filtered: " + path;
}

std::string NotRepackedLine(int type, const std::string& path) {
  return "! No PACKER line for " + ArchiveTypeName(type) + ", not repacked: " + path;
}

std::string UnpackFailedLine(const std::string& path) {
  return "! Unpack failed, bundle kept: " + path;
}

std::string RepackFailedLine(int32_t staying, const std::string& path) {
  return "! Repack failed, " + NumberText(staying) + " messages stay in the bundle: " + path;
}

std::string KeptInWorkLine(int packets_left, const std::string& path) {
  return "! " + NumberText(packets_left) + " PKT not moved to inbound, bundle kept: " + path;
}

std::string WorkUnreadableLine(const std::string& path) {
  return "! Work directory unreadable, bundle kept: " + path;
}

std::string WorkNotClearLine(const std::string& path) {
  return "! Work directory cannot be cleared, bundle left alone: " + path;
}

}  // namespace js
