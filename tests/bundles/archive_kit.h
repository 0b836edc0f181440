// Test kit for bundles: archives made by the real archivers (or, for the
// extract-only formats RAR and ACE, written here with stored members), the
// demo configuration's archiver lines, and a small packet reader that lists
// the subjects of a packet's messages.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js::testing {

inline bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name)).exit_code == 0;
}

// One named file of an archive.
using Member = std::pair<std::string, std::string>;  // name, bytes

// CRC-32 (reflected, polynomial EDB88320), without the final inversion
// when raw is set (ACE keeps the register as it is).
inline uint32_t Crc32(const std::string& bytes, bool raw = false) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return raw ? crc : ~crc;
}

inline void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RAR 1.5-4.x archive of stored members.
inline std::string StoredRar(const std::vector<Member>& members) {
  auto block = [](uint8_t type, uint16_t flags, const std::string& body) {
    std::string rest;
    PutLe(&rest, type, 1);
    PutLe(&rest, flags, 2);
    PutLe(&rest, static_cast<uint32_t>(7 + body.size()), 2);
    rest += body;
    std::string out;
    PutLe(&out, Crc32(rest) & 0xFFFF, 2);
    return out + rest;
  };
  std::string out("Rar!\x1A\x07\x00", 7);
  out += block(0x73, 0, std::string(6, '\0'));
  for (const auto& [name, data] : members) {
    std::string body;
    PutLe(&body, static_cast<uint32_t>(data.size()), 4);  // packed size
    PutLe(&body, static_cast<uint32_t>(data.size()), 4);  // unpacked size
    PutLe(&body, 0, 1);                                   // host OS: MS-DOS
    PutLe(&body, Crc32(data), 4);
    PutLe(&body, 0x2A2C0000, 4);                          // DOS date and time
    PutLe(&body, 20, 1);                                  // version to extract
    PutLe(&body, 0x30, 1);                                // method: stored
    PutLe(&body, static_cast<uint32_t>(name.size()), 2);
    PutLe(&body, 0x20, 4);                                // archive attribute
    body += name;
    out += block(0x74, 0x8000, body) + data;
  }
  out += block(0x7B, 0x4000, "");
  return out;
}

// An ACE 1.0 archive of stored members.
inline std::string StoredAce(const std::vector<Member>& members) {
  auto block = [](const std::string& body) {
    std::string out;
    PutLe(&out, Crc32(body, true) & 0xFFFF, 2);
    PutLe(&out, static_cast<uint32_t>(body.size()), 2);
    return out + body;
  };
  std::string main;
  PutLe(&main, 0, 1);  // main header
  PutLe(&main, 0, 2);
  main += "**ACE**";
  PutLe(&main, 10, 1);  // version to extract
  PutLe(&main, 10, 1);  // version made by
  PutLe(&main, 0, 1);   // host
  PutLe(&main, 0, 1);   // volume
  PutLe(&main, 0x2A2C0000, 4);
  main += std::string(8, '\0');
  PutLe(&main, 0, 1);  // no AV string
  std::string out = block(main);
  for (const auto& [name, data] : members) {
    std::string fh;
    PutLe(&fh, 1, 1);  // file header
    PutLe(&fh, 1, 2);  // ADDSIZE: the packed size follows
    PutLe(&fh, static_cast<uint32_t>(data.size()), 4);
    PutLe(&fh, static_cast<uint32_t>(data.size()), 4);
    PutLe(&fh, 0x2A2C0000, 4);
    PutLe(&fh, 0x20, 4);
    PutLe(&fh, Crc32(data, true), 4);
    PutLe(&fh, 0, 4);  // stored
    PutLe(&fh, 0, 2);
    PutLe(&fh, static_cast<uint32_t>(name.size()), 2);
    fh += name;
    fh += std::string(4, '\0');  // comment size and room unace insists on
    out += block(fh) + data;
  }
  return out;
}

// A ZIP archive of stored members, names exactly as given (directory
// paths and "../" included, which the zip tool would not write).
inline std::string StoredZip(const std::vector<Member>& members) {
  std::string out, directory;
  for (const auto& [name, data] : members) {
    std::string common;
    PutLe(&common, 20, 2);  // version needed
    PutLe(&common, 0, 2);   // flags
    PutLe(&common, 0, 2);   // stored
    PutLe(&common, 0x2A2C0000, 4);  // DOS time and date
    PutLe(&common, Crc32(data), 4);
    PutLe(&common, static_cast<uint32_t>(data.size()), 4);
    PutLe(&common, static_cast<uint32_t>(data.size()), 4);
    PutLe(&common, static_cast<uint32_t>(name.size()), 2);
    PutLe(&common, 0, 2);  // extra field
    std::string central;
    PutLe(&central, 0x02014B50, 4);
    PutLe(&central, 20, 2);  // version made by
    central += common;
    PutLe(&central, 0, 2);  // comment
    PutLe(&central, 0, 2);  // disk
    PutLe(&central, 0, 2);  // internal attributes
    PutLe(&central, 0, 4);  // external attributes
    PutLe(&central, static_cast<uint32_t>(out.size()), 4);
    directory += central + name;
    PutLe(&out, 0x04034B50, 4);
    out += common + name + data;
  }
  const auto offset = static_cast<uint32_t>(out.size());
  out += directory;
  PutLe(&out, 0x06054B50, 4);
  PutLe(&out, 0, 4);  // disks
  PutLe(&out, static_cast<uint32_t>(members.size()), 2);
  PutLe(&out, static_cast<uint32_t>(members.size()), 2);
  PutLe(&out, static_cast<uint32_t>(directory.size()), 4);
  PutLe(&out, offset, 4);
  PutLe(&out, 0, 2);  // comment
  return out;
}

// An archiver as the demo configuration sets it up, with the commands that
// make and read archives in tests.
struct ArchiverKit {
  std::string name;        // for test names
  std::string type;        // ZIP, ARJ, ...
  std::string needs;       // programs that must be installed
  std::string unpack;      // UNPACK command text
  std::string pack;        // PACKER command text, empty for extract-only
  std::string create;      // shell: create $ARC from the files named after it
  std::string extract;     // shell: extract every member of $ARC into cwd
};

// Test names show the archiver, not the bytes of the record.
inline void PrintTo(const ArchiverKit& kit, std::ostream* os) { *os << kit.name; }

inline bool KitAvailable(const ArchiverKit& kit) {
  std::istringstream in(kit.needs);
  std::string program;
  while (in >> program)
    if (!HaveProgram(program)) return false;
  return true;
}

// The lines of the demo configuration and how the tests drive each archiver
// by hand.  create/extract use "$ARC" for the archive.
inline std::vector<ArchiverKit> DemoArchivers() {
  return {
      {"zip", "ZIP", "zip unzip", "unzip -oCj", "zip -jq", "zip -jq \"$ARC\"",
       "unzip -oq \"$ARC\""},
      {"sevenzip", "ZIP", "7z", "7z e -y -ssc- -r", "7z a -tzip", "7z a -tzip \"$ARC\" >/dev/null",
       "7z e -y \"$ARC\" >/dev/null"},
      {"arj", "ARJ", "arj", "sh -c 'arj e -y \"$@\" \"*.pkt\"' sh", "arj a -y",
       "arj a -y \"$ARC\" >/dev/null", "arj e -y \"$ARC\" >/dev/null"},
      {"arc", "ARC", "arc", "sh -c 'arc xo \"$1\"' sh", "arc a", "arc a \"$ARC\" >/dev/null",
       "arc xo \"$ARC\" >/dev/null"},
      {"lzh", "LZH", "7z jlha", "7z e -y -ssc- -r", "jlha a", "jlha a \"$ARC\" >/dev/null",
       "jlha eif \"$ARC\" >/dev/null"},
      {"jlha", "LZH", "jlha", "sh -c 'jlha eif \"$1\"' sh", "jlha a",
       "jlha a \"$ARC\" >/dev/null", "jlha eif \"$ARC\" >/dev/null"},
  };
}

// The first of them, Info-ZIP, which most bundle tests use.
inline const ArchiverKit& ZipKit() {
  static const ArchiverKit kit = DemoArchivers().front();
  return kit;
}

// Extract-only archivers, fed with archives written by this kit.
struct ExtractOnlyKit {
  std::string name, type, needs, unpack;
  bool rar;  // else ACE
};
inline void PrintTo(const ExtractOnlyKit& kit, std::ostream* os) { *os << kit.name; }
inline std::vector<ExtractOnlyKit> DemoExtractOnly() {
  return {
      {"unrar_free", "RAR", "unrar-free", "sh -c 'unrar-free -f --extract-no \"$0\"'", true},
      {"unace", "ACE", "unace", "unace e -y", false},
      {"lhasa", "LZH", "lhasa jlha", "sh -c 'lhasa eif \"$1\"' sh", false},
  };
}

// Runs kit.create in dir for the named files there; the archive lands at
// archive (absolute).
inline RunOutput CreateArchive(const ArchiverKit& kit, const std::string& dir,
                               const std::string& archive, const std::vector<std::string>& files) {
  std::string cmd = "cd " + ShellQuote(dir) + " && ARC=" + ShellQuote(archive) + " && " +
                    kit.create;
  for (const auto& f : files) cmd += " " + ShellQuote(f);
  return RunCommand(cmd);
}

// Extracts every member of archive into a fresh directory and returns the
// members, names as extracted.
inline std::vector<Member> ExtractArchive(const ArchiverKit& kit, const std::string& archive) {
  TempDir out;
  RunCommand("cd " + ShellQuote(out.path()) + " && ARC=" + ShellQuote(archive) + " && " +
             kit.extract);
  std::vector<Member> members;
  for (const auto& e : std::filesystem::directory_iterator(out.path()))
    members.emplace_back(e.path().filename().string(), TempDir::ReadFile(e.path().string()));
  std::sort(members.begin(), members.end());
  return members;
}

// The subjects of the messages of a Type-2 packet, read by structure; an
// entry "<damaged>" ends the list when the packet cannot be followed.
inline std::vector<std::string> PacketSubjects(const std::string& pkt) {
  std::vector<std::string> subjects;
  size_t pos = 58;
  auto cstr = [&](std::string* s) {
    size_t end = pkt.find('\0', pos);
    if (end == std::string::npos) return false;
    *s = pkt.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  while (pos + 2 <= pkt.size()) {
    if (pkt[pos] == 0 && pkt[pos + 1] == 0) return subjects;
    if (pkt[pos] != 2 || pkt[pos + 1] != 0 || pos + 34 > pkt.size()) break;
    pos += 34;
    std::string to, from, subject, text;
    if (!cstr(&to) || !cstr(&from) || !cstr(&subject) || !cstr(&text)) break;
    subjects.push_back(subject);
  }
  subjects.push_back("<damaged>");
  return subjects;
}

}  // namespace js::testing
