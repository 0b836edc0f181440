// Byte plans: which pieces of a packet, in which order, make a packet the
// filter writes.  Pure functions of the message index, so the rewrite of a
// packet on disk and a rewrite in memory run the same code.
//
// The rewritten packet is the original with the removed messages' ranges
// cut out; nothing else changes, except that a missing or half terminator
// of a packet that ends right after its last message is made whole.  For a
// packet whose structure breaks off (damaged), everything from the break
// on is copied as it stands: the tosser sees the same bytes as before,
// without the removed messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ftn/message_index.h"
#include "platform/host.h"
#include "platform/status.h"

namespace js {

class PacketBytes;

// One piece of a plan: the bytes [begin, end) of the original packet, or,
// when terminator is set, the two bytes 00 00.
struct PlanPiece {
  int64_t begin = 0;
  int64_t end = 0;
  bool terminator = false;
  bool operator==(const PlanPiece&) const = default;
};
using PacketPlan = std::vector<PlanPiece>;

// The packet without the messages that carry the removal mark: the header,
// the kept messages (neighbours joined into one piece), then the
// terminator and any bytes behind it, or, for a damaged packet, every byte
// from the break on.  The index must be kOk or kDamaged.
PacketPlan RewritePlan(const MessageIndex& index);

// The one-message packet of message k (1-based): the header, the message's
// range and a terminator.
PacketPlan SpamPacketPlan(const MessageIndex& index, size_t k);

// The number of bytes the plan writes.
int64_t PlanSize(const PacketPlan& plan);

// Where the bytes of a plan go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Status Write(const uint8_t* data, size_t n) = 0;
};

class StringSink : public ByteSink {
 public:
  Status Write(const uint8_t* data, size_t n) override {
    bytes.append(reinterpret_cast<const char*>(data), n);
    return Status::Ok();
  }
  std::string bytes;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(File* file) : file_(file) {}
  Status Write(const uint8_t* data, size_t n) override { return file_->Write(data, n); }

 private:
  File* file_;
};

// Writes the plan's bytes, read from the packet a window at a time, to
// sink.  Returns the first failed read or write (a range that the packet
// no longer holds is a read fault).
Status WritePlan(PacketBytes& bytes, const PacketPlan& plan, ByteSink& sink);

}  // namespace js
