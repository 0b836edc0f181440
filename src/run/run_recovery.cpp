#include "run/run_recovery.h"

#include <cctype>
#include <memory>
#include <vector>

#include "run/pending_packets.h"

namespace js {
namespace {

// "00000057.PKT": eight digits and the extension the archive gives.
bool IsSpamPacketName(const std::string& name) {
  if (name.size() != 12 || name.compare(8, 4, ".PKT") != 0) return false;
  for (size_t i = 0; i < 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The temporaries of rewritten packets (run/pending_packets.h) and
// "JUNKSIFT.NEW" (bundles/bundle_rebuild.h).
bool IsTemporaryName(const std::string& name) {
  return name == "JUNKSIFT.NEW" || PendingPackets::IsTempName(name);
}

// Removes the plain files of dir that the test picks; how many went.
template <typename Pick>
int RemovePlainFiles(Host& host, const std::string& dir, Pick pick) {
  std::vector<DirEntry> entries;
  if (!host.ListEntries(dir, &entries).ok()) return 0;
  int removed = 0;
  for (const DirEntry& e : entries) {
    // Only a plain file of ours: never a link, nor a file with another name.
    if (e.plain && pick(e) && host.DeleteFile(dir + e.name).ok()) ++removed;
  }
  return removed;
}

}  // namespace

std::string UnclosedRunLine() {
  return "! The previous run ended without closing (killed or a power cut): recovering";
}

bool BeginRunMarker(Host& host, const std::string& home_dir) {
  const std::string path = home_dir + kRunMarkerName;
  const bool found = host.FileExists(path);
  if (!found) {
    std::unique_ptr<File> file;
    if (host.OpenFile(path, OpenMode::kCreateNew, &file).ok()) (void)file->Close();
  }
  return found;
}

void EndRunMarker(Host& host, const std::string& home_dir) {
  (void)host.DeleteFile(home_dir + kRunMarkerName);
}

int ClearUnclosedRunLeftovers(Host& host, const std::string& spam_dir) {
  return RemovePlainFiles(host, spam_dir, [](const DirEntry& e) {
    return (IsSpamPacketName(e.name) && e.size == 0) || e.name == "FILED.NEW";
  });
}

int ClearUnclosedRunTemporaries(Host& host, const std::string& mail_dir) {
  return RemovePlainFiles(host, mail_dir,
                          [](const DirEntry& e) { return IsTemporaryName(e.name); });
}

}  // namespace js
