// Mail for bundle tests: packets with kept and junk messages, a
// configuration with one kill rule and the archiver lines under test, and
// the subjects found in packets and archives.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "bundles/archive_kit.h"
#include "testing/packet_builder.h"
#include "testing/temp_dir.h"

namespace js::testing {

constexpr char kJunkSubject[] = "Buy now";

// A packet with one message per subject; the kill rule removes kJunkSubject.
inline std::string PacketOf(const std::vector<std::string>& subjects) {
  std::vector<PktMessage> messages;
  for (const auto& subject : subjects) {
    PktMessage m;
    m.subject = subject;
    m.text = "AREA:TEST\r" + subject + " text\r";
    messages.push_back(m);
  }
  return MakePacket(messages);
}

inline std::string EmptyPacketBytes() { return MakePacket({}); }  // 60 bytes

// Configuration text: address, the kill rule, extra lines (archivers,
// INBOUND ...).
inline std::string BundleConfig(const std::string& extra) {
  return "ADDRESS 2:236/100\r\nKILLSUBJECT B " + std::string(kJunkSubject) + "\r\n" + extra;
}

inline std::string ArchiverLines(const std::string& type, const std::string& unpack,
                                 const std::string& pack) {
  std::string lines = "UNPACK " + type + " " + unpack + "\r\n";
  if (!pack.empty()) lines += "PACKER " + type + " " + pack + "\r\n";
  return lines;
}

// Subjects of every "*.pkt" member (any case), sorted.
inline std::vector<std::string> SubjectsOf(const std::vector<Member>& members) {
  std::vector<std::string> subjects;
  for (const auto& [name, bytes] : members) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".pkt") continue;
    for (const auto& s : PacketSubjects(bytes)) subjects.push_back(s);
  }
  std::sort(subjects.begin(), subjects.end());
  return subjects;
}

// The "*.pkt" files (any case) of a directory with their bytes.
inline std::vector<Member> PacketsIn(const std::string& dir) {
  std::vector<Member> members;
  if (!std::filesystem::exists(dir)) return members;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() >= 4 && lower.substr(lower.size() - 4) == ".pkt")
      members.emplace_back(name, TempDir::ReadFile(e.path().string()));
  }
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace js::testing
