// The swap file store: the image written in pieces of 32,768 bytes and
// flushed to disk, read back the same way.
#include "platform/swap_file.h"
#include "swapexec/swap_store.h"

namespace js {
namespace {

constexpr size_t kFilePieceSize = 32768;

// The directory that holds the file: what a relative name refers to.
std::string DirectoryOf(Host& host, const std::string& file_name) {
  size_t slash = file_name.rfind('/');
  if (slash == std::string::npos) return host.CurrentDir();
  return slash == 0 ? std::string("/") : file_name.substr(0, slash + 1);
}

class FileStore : public SwapStore {
 public:
  FileStore(Host& host, std::string path, std::unique_ptr<File> file)
      : host_(host), path_(std::move(path)), file_(std::move(file)) {}

  bool MoveOut(const SwapImage& image) override {
    if (!file_->Seek(0).ok()) return false;
    for (const ImagePart& part : SplitImage(image, kFilePieceSize)) {
      if (!file_->Write(part.data, part.length).ok()) return false;
    }
    // On disk before the memory goes: a child that fills the disk or a
    // power cut must not be what decides whether the image comes back.
    return file_->Sync().ok();
  }

  bool MoveIn(const SwapImage& image) override {
    if (!file_->Seek(0).ok()) return false;
    for (const ImagePart& part : SplitImage(image, kFilePieceSize)) {
      size_t got = 0;
      if (!file_->Read(part.data, part.length, &got).ok() || got != part.length) return false;
    }
    return true;
  }

  void Release() override {
    // The image is back in memory or given up: the file holds nothing
    // needed any more, and a file left behind only takes disk space.
    (void)file_->Close();
    (void)host_.DeleteFile(path_);
  }

 private:
  Host& host_;
  std::string path_;  // absolute, so a later change of directory cannot matter
  std::unique_ptr<File> file_;
};

}  // namespace

std::unique_ptr<SwapStore> ReserveFileStore(Host& host, const std::string& file_name,
                                            int64_t image_size) {
  if (file_name.empty() || image_size <= 0) return nullptr;
  std::string dir = DirectoryOf(host, file_name);
  if (host.IsFloppyDrive(dir)) return nullptr;
  int64_t free_bytes = 0;
  if (!host.FreeSpace(dir, &free_bytes).ok() || free_bytes <= image_size) return nullptr;
  std::string path = file_name[0] == '/' ? file_name : host.CurrentDir() + file_name;
  std::unique_ptr<File> file;
  if (!CreateSwapFile(path, &file).ok()) return nullptr;
  return std::make_unique<FileStore>(host, std::move(path), std::move(file));
}

}  // namespace js
