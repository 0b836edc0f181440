// Archive type detection from signature bytes, never from the file name.
//
// The probe is the first 278 bytes of the file and its last two bytes, read
// into zero-filled buffers: a byte beyond the end of the file reads as 0,
// and a file shorter than two bytes has the tail 0, 0.  ClassifyProbe is the
// pure rule table; DetectArchiveType reads the probe through the host.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "platform/host.h"

namespace js {

constexpr size_t kProbeBlockSize = 278;

struct ArchiveProbe {
  std::array<uint8_t, kProbeBlockSize> block{};  // file bytes 0..277 (0-based)
  std::array<uint8_t, 2> tail{};                 // file bytes size-2, size-1
};

// The first row of the signature table that holds gives the type; 0 when
// none does.  Rows are tried in table order, so overlapping signatures get
// the earlier row's type (JAR and ACE first, then DWC by the file's end).
ArchiveType ClassifyProbe(const ArchiveProbe& probe);

// Builds the probe that a file of these bytes gives (the tail of a file
// shorter than two bytes stays 0, 0).
ArchiveProbe ProbeFromBytes(const std::string& bytes);

// Opens the file as the program opens every file (read and write access
// asked); a file that cannot be opened so gives 0.  Read errors and short
// reads leave the affected bytes 0 and do not change the outcome otherwise.
ArchiveType DetectArchiveType(Host& host, const std::string& path);

}  // namespace js
