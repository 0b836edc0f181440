// What every host shares: the syncs of StartSync made at once, the names
// of FindFileNames listed each time.
#include "platform/host.h"

#include <utility>

namespace js {

namespace {

class SyncDone : public SyncUnderWay {
 public:
  SyncDone(Status status, std::string failed)
      : status_(std::move(status)), failed_(std::move(failed)) {}
  Status Wait(std::string* failed) override {
    *failed = failed_;
    return status_;
  }

 private:
  Status status_;
  std::string failed_;
};

}  // namespace

std::unique_ptr<SyncUnderWay> Host::StartSync(std::vector<std::string> paths) {
  for (const std::string& path : paths) {
    Status status = SyncFileSystem(path);
    if (!status.ok()) return std::make_unique<SyncDone>(status, path);
  }
  return std::make_unique<SyncDone>(Status::Ok(), "");
}

Status Host::FindFileNames(const std::string& dir, const std::string& pattern,
                           std::vector<std::string>* names) {
  std::vector<DirEntry> entries;
  Status status = FindFiles(dir, pattern, kAttrArchive, &entries);
  names->clear();
  for (DirEntry& entry : entries) names->push_back(std::move(entry.name));
  return status;
}

}  // namespace js
