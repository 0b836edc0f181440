// What every host shares: the syncs of StartSync made at once.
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

}  // namespace js
