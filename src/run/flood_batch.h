// The flood rules' evidence of one clock hour, as JUNKSIFT.DB keeps it:
// each write batch stores one row per hour it holds messages of, with
// three blobs, so that a run's tens of thousands of messages cost a few
// writes of a few megabytes instead of a database row (and index entries)
// each:
//
//   origins  per origin address and echo area: how many messages came in;
//   texts    per text key: the origin and area it came from, as an index
//            into origins;
//   counted  the identities of the messages counted or met again.
//
// Blob layout (integers little-endian; "varint": unsigned LEB128, at most
// 10 bytes):
//   origins  { varint size, origin bytes, varint size, area bytes,
//              varint count } ...
//   texts    { 8-byte text key, varint origin index } ...
//   counted  { 8-byte identity } ...
//
// Pure.  DecodeFloodBatch checks every size and index against the bytes
// it has, so a damaged row is refused, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/string_interner.h"

namespace js {

struct FloodBatch {
  struct Origin {
    std::string origin;  // "2:5020/1234.5"
    std::string area;    // upper case
    int64_t count = 0;   // messages; 0 for a pair that only has texts
    bool operator==(const Origin&) const = default;
  };
  struct Text {
    uint64_t fingerprint = 0;
    uint32_t origin = 0;  // index into origins
    bool operator==(const Text&) const = default;
  };
  std::vector<Origin> origins;
  std::vector<Text> texts;
  std::vector<uint64_t> counted;
  bool operator==(const FloodBatch&) const = default;
};

struct EncodedFloodBatch {
  std::string origins;
  std::string texts;
  std::string counted;
};

// Gathers one hour's messages for a batch, without an allocation per
// message.  Memory: an origin and area's names once, 16 bytes per text and
// 8 per identity until taken.
class FloodBatchBuilder {
 public:
  void AddOrigin(std::string_view origin, std::string_view area, int64_t count);
  void AddText(uint64_t fingerprint, std::string_view origin, std::string_view area);
  // A message: counted for its origin and area, and its text (if any).
  void AddMessage(std::string_view origin, std::string_view area,
                  std::optional<uint64_t> fingerprint);
  // The same for an origin and area the caller has numbered (densely from
  // 0, one number per pair for as long as the builder lives): only the
  // number is kept, and TakeEncoded asks the caller's names for it.
  void AddMessage(uint32_t origin_area, std::optional<uint64_t> fingerprint) {
    numbered_.push_back({origin_area, fingerprint.has_value(), fingerprint.value_or(0)});
  }
  void AddCounted(uint64_t identity) { counted_.push_back(identity); }

  bool empty() const { return counts_.empty() && numbered_.empty() && counted_.empty(); }
  // About the memory what was gathered takes, in bytes (what the builder
  // keeps for the next batch besides does not count).
  size_t bytes() const {
    return origin_areas_.bytes() + sizeof(Numbered) * numbered_.size() +
           sizeof(int64_t) * counts_.size() + sizeof(FloodBatch::Text) * texts_.size() +
           sizeof(uint64_t) * counted_.size();
  }

  // Appends "origin\0area" for a number the caller gave AddMessage.
  using Names = std::function<void(uint32_t origin_area, std::string* out)>;

  // What was gathered, encoded, in the order it came (a text or identity
  // given twice is there twice: readers take each once); the builder is
  // empty afterwards, and keeps its memory for the next batch.  names:
  // for the numbered messages.
  EncodedFloodBatch TakeEncoded(const Names& names = nullptr);
  // The same, decoded.
  FloodBatch Take(const Names& names = nullptr);

 private:
  uint32_t IndexOf(std::string_view origin, std::string_view area);

  StringInterner origin_areas_;  // origin '\0' area
  std::string key_;              // the origin '\0' area being added
  std::vector<int64_t> counts_;  // per origin and area
  std::vector<FloodBatch::Text> texts_;
  std::vector<uint64_t> counted_;
  struct Numbered {
    uint32_t origin_area;
    bool has_text;
    uint64_t fingerprint;
  };
  std::vector<Numbered> numbered_;   // in the order they came
  std::vector<uint32_t> by_number_;  // while encoding: a number's index + 1, 0 if none yet
};

EncodedFloodBatch EncodeFloodBatch(const FloodBatch& batch);

// Reads the three blobs of a row into *batch; false when they are not a
// batch's (cut short, a size or an index out of range).
bool DecodeFloodBatch(std::string_view origins, std::string_view texts, std::string_view counted,
                      FloodBatch* batch);

}  // namespace js
