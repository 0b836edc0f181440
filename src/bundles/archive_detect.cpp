#include "bundles/archive_detect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace js {

namespace {

// True when the bytes at offset (0-based) of the block are the signature.
bool At(const ArchiveProbe& p, size_t offset, std::initializer_list<uint8_t> sig) {
  size_t i = offset;
  for (uint8_t b : sig) {
    if (i >= p.block.size() || p.block[i] != b) return false;
    ++i;
  }
  return true;
}

}  // namespace

ArchiveType ClassifyProbe(const ArchiveProbe& p) {
  const uint8_t b0 = p.block[0], b1 = p.block[1];
  if (At(p, 14, {0x1A, 'J', 'a', 'r', 0x1B, 0x00})) return kArchiveJar;
  if (At(p, 9, {'A', 'C', 'E'}) || At(p, 214, {'N', 'U', 'L'}) || At(p, 275, {'A', 'C', 'E'}))
    return kArchiveAce;
  if (p.tail[0] == 'W' && p.tail[1] == 'C') return kArchiveDwc;
  if (At(p, 0, {'Z', 'O'})) return kArchiveZoo;
  if (At(p, 0, {'P', 'K'}) || At(p, 48, {0xA3, 0x02, 0xBA, 0x89}) || At(p, 146, {'Z', 'I', 'P'}))
    return kArchiveZip;
  // ARC: the header mark 1A and a method byte.  arc 5.21 stores small files
  // with methods 01 to 07 (stored, packed, squeezed, crunched), and 08 is
  // the usual crunch; all of them begin an ARC archive.
  if (b0 == 0x1A && b1 >= 0x01 && b1 <= 0x08) return kArchiveArc;
  if ((b0 == 0x1A && (b1 == 0x09 || b1 == 0x0A || b1 == 0x0B)) || At(p, 32, {'r', 'j', 'J'}))
    return kArchivePak;
  if (At(p, 2, {'-', 'l'}) || At(p, 36, {'L', 'H', 'a'}) || At(p, 6, {'L', 'H', 'a'}))
    return kArchiveLzh;
  if (At(p, 0, {0x60, 0xEA}) || At(p, 28, {'R', 'J', 'S', 'X'})) return kArchiveArj;
  if (At(p, 0, {'H', 'L'})) return kArchiveSqz;
  if (At(p, 0, {'R', 'a', 'r', '!'}) || At(p, 28, {'R', 'S', 'F', 'X'})) return kArchiveRar;
  if (At(p, 0, {'U', 'C', '2', 0x1A})) return kArchiveUc2;
  return kArchiveNone;
}

ArchiveProbe ProbeFromBytes(const std::string& bytes) {
  ArchiveProbe p;
  std::memcpy(p.block.data(), bytes.data(), std::min(bytes.size(), p.block.size()));
  if (bytes.size() >= 2) {
    p.tail[0] = static_cast<uint8_t>(bytes[bytes.size() - 2]);
    p.tail[1] = static_cast<uint8_t>(bytes[bytes.size() - 1]);
  }
  return p;
}

ArchiveType DetectArchiveType(Host& host, const std::string& path) {
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &file).ok() || !file) return kArchiveNone;
  ArchiveProbe p;
  size_t got = 0;
  // Failed or short reads leave the rest of each buffer at zero.
  if (!file->Read(p.block.data(), p.block.size(), &got).ok()) got = 0;
  std::fill(p.block.begin() + static_cast<std::ptrdiff_t>(std::min(got, p.block.size())),
            p.block.end(), uint8_t{0});
  int64_t size = 0;
  if (file->Size(&size).ok() && size >= 2 && file->Seek(size - 2).ok()) {
    std::array<uint8_t, 2> tail{};
    got = 0;
    if (!file->Read(tail.data(), tail.size(), &got).ok()) got = 0;
    for (size_t i = 0; i < got && i < tail.size(); ++i) p.tail[i] = tail[i];
  }
  (void)file->Close();
  return ClassifyProbe(p);
}

}  // namespace js
