/*
 * Serves byte ranges of a packet from one buffer that holds a contiguous stretch of the file. View
 * answers from that buffer or has Fill reload it at the requested offset; Read and FindZero are
 * loops over View, so they too can move the window and end the life of an earlier View pointer. A
 * packet that fits the buffer is loaded while opening, and its file is closed straight away.
 */
#include "ftn/packet_bytes.h"

#include <algorithm>
#include <cstring>

#include "platform/memory_file.h"

namespace js {

Status PacketBytes::Open(Host& host, const std::string& path, size_t window) {
  Close();
  std::unique_ptr<File> file;
  Status status = host.OpenFile(path, OpenMode::kReadWrite, &file);
  if (!status.ok()) return status;
  return Open(std::move(file), window);
}

Status PacketBytes::Open(std::unique_ptr<File> file, size_t window) {
  Close();
  file_ = std::move(file);
  buffer_count_ = 0;
  buffer_offset_ = 0;
  size_ = 0;
  Status status = file_->Size(&size_);
  if (!status.ok()) return status;
  // A window of 0 would make View return no bytes, which its callers take for the end of the
  // packet.
  window_ = std::max<size_t>(window, 1);
  const size_t room = static_cast<size_t>(std::min<int64_t>(size_, static_cast<int64_t>(window_)));
  buffer_.reset(new uint8_t[room]);
  buffer_size_ = room;
  if (size_ > 0 && static_cast<uint64_t>(size_) <= window_) {
    status = Fill(0);
    if (!status.ok()) return status;
    // From here on View finds every range inside the buffer, because it clips requests to the
    // packet's size, so Fill is not called again.
    Close();
  }
  return Status::Ok();
}

void PacketBytes::OpenMemory(std::string_view bytes, size_t window) {
  // A memory file cannot fail.
  (void)Open(std::make_unique<MemoryFile>(std::string(bytes)), window);
}

void PacketBytes::Close() {
  if (file_) {
    // The packet was only read: a failed close loses nothing.
    (void)file_->Close();
    file_.reset();
  }
}

Status PacketBytes::Fill(int64_t offset) {
  // Emptied first: a read that fails halfway has already overwritten part of the buffer, and the
  // old count would present that mixture as valid.
  buffer_count_ = 0;
  buffer_offset_ = offset;
  if (!file_) return Status::Error(kDosReadFault);
  const size_t want = static_cast<size_t>(
      std::min<int64_t>(size_ - offset, static_cast<int64_t>(buffer_size_)));
  Status status = file_->Seek(offset);
  if (!status.ok()) return status;
  size_t total = 0;
  // One read may deliver less than was asked for, so it repeats until the wanted stretch is
  // complete.
  while (total < want) {
    size_t got = 0;
    status = file_->Read(buffer_.get() + total, want - total, &got);
    if (!status.ok()) return status;
    if (got == 0) return Status::Error(kDosReadFault);  // shrank under us
    total += got;
  }
  buffer_count_ = total;
  return Status::Ok();
}

Status PacketBytes::View(int64_t offset, size_t n, const uint8_t** data, size_t* got) {
  *data = buffer_.get();
  *got = 0;
  if (offset < 0 || offset >= size_) return Status::Ok();
  n = std::min(n, window_);
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  // The whole range must be buffered, not just its start. With a window of 4 holding bytes 0 to 3,
  // a request for 2 bytes at 3 reloads the buffer with 3 to 6.
  const bool inside = offset >= buffer_offset_ &&
                      offset + static_cast<int64_t>(n) <=
                          buffer_offset_ + static_cast<int64_t>(buffer_count_);
  if (!inside) {
    Status status = Fill(offset);
    if (!status.ok()) return status;
  }
  *data = buffer_.get() + (offset - buffer_offset_);
  *got = n;
  return Status::Ok();
}

Status PacketBytes::Read(int64_t offset, size_t n, uint8_t* out, size_t* got) {
  *got = 0;
  while (*got < n) {
    const uint8_t* data = nullptr;
    size_t piece = 0;
    Status status = View(offset + static_cast<int64_t>(*got), n - *got, &data, &piece);
    if (!status.ok()) return status;
    if (piece == 0) break;
    std::memcpy(out + *got, data, piece);
    *got += piece;
  }
  return Status::Ok();
}

Status PacketBytes::FindZero(int64_t from, int64_t* at) {
  *at = -1;
  int64_t pos = from;
  while (pos < size_) {
    const uint8_t* data = nullptr;
    size_t got = 0;
    // Take whatever the current window still holds beyond pos, or a full
    // window from pos when pos lies outside it.
    size_t want = window_;
    // Asking for more than the window still holds would force a reload of bytes already in memory:
    // with 0 to 3 buffered and pos 2, want becomes 2 and the next round loads from 4.
    if (pos >= buffer_offset_ && pos < buffer_offset_ + static_cast<int64_t>(buffer_count_)) {
      want = static_cast<size_t>(buffer_offset_ + static_cast<int64_t>(buffer_count_) - pos);
    }
    Status status = View(pos, want, &data, &got);
    if (!status.ok()) return status;
    if (got == 0) break;
    const void* zero = std::memchr(data, 0, got);
    if (zero != nullptr) {
      *at = pos + (static_cast<const uint8_t*>(zero) - data);
      return Status::Ok();
    }
    pos += static_cast<int64_t>(got);
  }
  return Status::Ok();
}

}  // namespace js
