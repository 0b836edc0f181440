/*
 * Gathers the messages of a batch in memory, turns them into three byte strings and reads such
 * strings back. Named pairs of origin and area go through IndexOf, which keeps counts_ in step
 * with the interner; numbered messages are just queued and get their index in TakeEncoded, after
 * the named pairs. A text refers to its pair by position, so the order in which the pairs are
 * written ties the strings together. TakeEncoded also empties the builder for the next batch.
 */
#include "run/flood_batch.h"

#include <algorithm>
#include <utility>

#include "rules/origin_area_key.h"
#include "support/byte_order.h"

namespace js {

namespace {

// Seven bits go out per byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02 (300 & 7F = 2C, with 80 set; then 300 >> 7 = 2). Zero still takes one byte.
void PutVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

void PutFixed64(uint64_t value, std::string* out) {
  uint8_t bytes[8];
  StoreLe64(bytes, value);
  out->append(reinterpret_cast<const char*>(bytes), 8);
}

void PutText(std::string_view text, std::string* out) {
  PutVarint(text.size(), out);
  out->append(text);
}

// The records of the origins and texts blobs (see the header).
void PutOrigin(std::string_view origin, std::string_view area, int64_t count, std::string* out) {
  PutText(origin, out);
  PutText(area, out);
  // A negative count is stored as 0: cast as it is, it would exceed INT64_MAX and DecodeFloodBatch
  // would refuse the row.
  PutVarint(static_cast<uint64_t>(std::max<int64_t>(count, 0)), out);
}

void PutTextRecord(uint64_t fingerprint, uint64_t origin, std::string* out) {
  PutFixed64(fingerprint, out);
  PutVarint(origin, out);
}

// The Get functions read from the front of *in, which moves past what was
// read; false when the bytes end first or a varint runs over 64 bits.
bool GetVarint(std::string_view* in, uint64_t* value) {
  uint64_t v = 0;
  for (int shift = 0; shift < 64 && !in->empty(); shift += 7) {
    const auto byte = static_cast<uint8_t>(in->front());
    in->remove_prefix(1);
    // Nine bytes have filled bits 0 to 62, so the tenth may add bit 63 alone; a larger value, or a
    // continuation bit, would not fit.
    if (shift == 63 && byte > 1) return false;
    v |= uint64_t{byte & 0x7Fu} << shift;
    if (byte < 0x80) {
      *value = v;
      return true;
    }
  }
  return false;
}

bool GetFixed64(std::string_view* in, uint64_t* value) {
  if (in->size() < 8) return false;
  *value = LoadLe64(reinterpret_cast<const uint8_t*>(in->data()));
  in->remove_prefix(8);
  return true;
}

bool GetText(std::string_view* in, std::string* text) {
  uint64_t size = 0;
  // The size is compared with what is left, not added to a position, so a huge one cannot
  // overflow.
  if (!GetVarint(in, &size) || size > in->size()) return false;
  text->assign(in->substr(0, size));
  in->remove_prefix(size);
  return true;
}

}  // namespace

uint32_t FloodBatchBuilder::IndexOf(std::string_view origin, std::string_view area) {
  SetOriginAreaKey(origin, area, &key_);
  bool added = false;
  const uint32_t index = origin_areas_.Intern(key_, &added);
  // A new pair gets its count slot at once, so the index is valid in counts_ too, even for a pair
  // that has texts but no counted message.
  if (added) counts_.push_back(0);
  return index;
}

void FloodBatchBuilder::AddOrigin(std::string_view origin, std::string_view area, int64_t count) {
  counts_[IndexOf(origin, area)] += count;
}

void FloodBatchBuilder::AddText(uint64_t fingerprint, std::string_view origin,
                                std::string_view area) {
  texts_.push_back({fingerprint, IndexOf(origin, area)});
}

void FloodBatchBuilder::AddMessage(std::string_view origin, std::string_view area,
                                   std::optional<uint64_t> fingerprint) {
  const uint32_t index = IndexOf(origin, area);
  ++counts_[index];
  if (fingerprint) texts_.push_back({*fingerprint, index});
}

EncodedFloodBatch FloodBatchBuilder::TakeEncoded(const Names& names) {
  // The numbered messages' pairs follow the named ones, in the order they
  // first came.
  std::vector<uint32_t> numbers;
  size_t numbered_texts = 0;
  for (const Numbered& m : numbered_) {
    if (m.origin_area >= by_number_.size()) by_number_.resize(size_t{m.origin_area} + 1, 0);
    // With two named pairs, the first message numbered 5 makes counts_ three long and
    // by_number_[5] = 3; its count is then counts_[2] and its text carries index 2.
    uint32_t& index = by_number_[m.origin_area];
    if (index == 0) {
      counts_.push_back(0);
      index = static_cast<uint32_t>(counts_.size());
      numbers.push_back(m.origin_area);
    }
    ++counts_[index - 1];
    numbered_texts += m.has_text;
  }
  // The numbered pairs' names, asked once each, one after the other.
  std::string numbered_keys;
  std::vector<uint32_t> key_ends;
  key_ends.reserve(numbers.size());
  for (const uint32_t number : numbers) {
    if (names) names(number, &numbered_keys);
    // The ends mark where one name stops and the next starts: ends 10 and 25 put the second name
    // at bytes 10 to 24. Without a names function each range is empty.
    key_ends.push_back(static_cast<uint32_t>(numbered_keys.size()));
  }
  const size_t named = origin_areas_.size();
  const auto key_of = [&](size_t i) {
    if (i < named) return origin_areas_.Get(static_cast<uint32_t>(i));
    const size_t k = i - named;
    const size_t start = k == 0 ? 0 : key_ends[k - 1];
    return std::string_view(numbered_keys).substr(start, key_ends[k] - start);
  };
  EncodedFloodBatch out;
  // Sized once: the strings are megabytes, and fresh memory costs faults.
  out.origins.reserve(origin_areas_.bytes() + numbered_keys.size() + 30 * counts_.size());
  for (uint32_t i = 0; i < counts_.size(); ++i) {
    const OriginArea pair = SplitOriginAreaKey(key_of(i));
    PutOrigin(pair.origin, pair.area, counts_[i], &out.origins);
  }
  // A record takes 8 bytes of fingerprint and at most 5 of varint, as an index has 32 bits.
  out.texts.reserve((texts_.size() + numbered_texts) * 13);
  for (const FloodBatch::Text& t : texts_) PutTextRecord(t.fingerprint, t.origin, &out.texts);
  for (const Numbered& m : numbered_) {
    if (m.has_text) PutTextRecord(m.fingerprint, by_number_[m.origin_area] - 1, &out.texts);
  }
  out.counted.reserve(counted_.size() * 8);
  for (const uint64_t identity : counted_) PutFixed64(identity, &out.counted);
  // Emptied, its memory kept for the next batch.
  for (const uint32_t number : numbers) by_number_[number] = 0;
  // The interner and counts_ have to be emptied together, since an index from one is used in the
  // other. by_number_ keeps its length, with the entries used here set back to 0.
  origin_areas_.Clear();
  numbered_.clear();
  counts_.clear();
  texts_.clear();
  counted_.clear();
  return out;
}

// Goes through the encoded form, so the result is what a reader of the stored row gets, a negative
// count turned to 0 included.
FloodBatch FloodBatchBuilder::Take(const Names& names) {
  const EncodedFloodBatch encoded = TakeEncoded(names);
  FloodBatch batch;
  (void)DecodeFloodBatch(encoded.origins, encoded.texts, encoded.counted, &batch);
  return batch;
}

// Text indices are written unchecked: one beyond batch.origins gives a row that DecodeFloodBatch
// refuses.
EncodedFloodBatch EncodeFloodBatch(const FloodBatch& batch) {
  EncodedFloodBatch out;
  for (const FloodBatch::Origin& o : batch.origins)
    PutOrigin(o.origin, o.area, o.count, &out.origins);
  out.texts.reserve(batch.texts.size() * 10);
  for (const FloodBatch::Text& t : batch.texts) PutTextRecord(t.fingerprint, t.origin, &out.texts);
  out.counted.reserve(batch.counted.size() * 8);
  for (const uint64_t identity : batch.counted) PutFixed64(identity, &out.counted);
  return out;
}

// The origins are read first because the texts' indices are checked against their number. On
// false, *batch holds whatever was read up to then.
bool DecodeFloodBatch(std::string_view origins, std::string_view texts, std::string_view counted,
                      FloodBatch* batch) {
  *batch = FloodBatch();
  while (!origins.empty()) {
    FloodBatch::Origin o;
    uint64_t count = 0;
    if (!GetText(&origins, &o.origin) || !GetText(&origins, &o.area) ||
        !GetVarint(&origins, &count) || count > uint64_t{INT64_MAX}) {
      return false;
    }
    o.count = static_cast<int64_t>(count);
    batch->origins.push_back(std::move(o));
  }
  while (!texts.empty()) {
    FloodBatch::Text t;
    uint64_t origin = 0;
    // The index is checked at its full 64 bits, before it is narrowed: 2^32 cut to 32 bits would
    // pass as 0.
    if (!GetFixed64(&texts, &t.fingerprint) || !GetVarint(&texts, &origin) ||
        origin >= batch->origins.size()) {
      return false;
    }
    t.origin = static_cast<uint32_t>(origin);
    batch->texts.push_back(t);
  }
  // A whole number of identities (24 bytes are three, 20 are refused) means the read in the loop
  // below cannot run short.
  if (counted.size() % 8 != 0) return false;
  batch->counted.reserve(counted.size() / 8);
  while (!counted.empty()) {
    uint64_t identity = 0;
    (void)GetFixed64(&counted, &identity);
    batch->counted.push_back(identity);
  }
  return true;
}

}  // namespace js
