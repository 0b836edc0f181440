#include "run/run_recovery.h"

#include <cctype>
#include <memory>
#include <vector>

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
  std::vector<DirEntry> entries;
  if (!host.ListEntries(spam_dir, &entries).ok()) return 0;
  int removed = 0;
  for (const DirEntry& e : entries) {
    // Only a plain file of ours: never a link, nor a file with another name.
    if (!e.plain) continue;
    const bool empty_spam_packet = IsSpamPacketName(e.name) && e.size == 0;
    if ((empty_spam_packet || e.name == "FILED.NEW") &&
        host.DeleteFile(spam_dir + e.name).ok()) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace js
