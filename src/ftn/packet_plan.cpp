/*
 * Describes an output packet as a list of byte ranges of the source packet plus markers for a
 * fresh terminator, then streams that list to a sink. Planning works on the index alone, so the
 * output size can be known before anything is written. Removal marks must be set before
 * RewritePlan runs, and WritePlan needs the same packet the index was built from.
 */
#include "ftn/packet_plan.h"

#include <algorithm>

#include "ftn/packet_bytes.h"
#include "ftn/packet_header.h"

namespace js {

namespace {

// Appends the range, joining it to the previous piece when they touch.
void AddRange(PacketPlan* plan, int64_t begin, int64_t end) {
  if (begin >= end) return;
  // A terminator piece has no real offsets, so nothing may be joined to it. If no message is
  // removed from an intact packet, everything merges into one range from 0 to its size.
  if (!plan->empty() && !plan->back().terminator && plan->back().end == begin) {
    plan->back().end = end;
    return;
  }
  plan->push_back({begin, end, false});
}

}  // namespace

PacketPlan RewritePlan(const MessageIndex& index) {
  PacketPlan plan;
  AddRange(&plan, 0, static_cast<int64_t>(kPacketHeaderSize));
  for (const IndexRow& row : index.rows) {
    if (!row.removal) AddRange(&plan, row.offset, row.end);
  }
  const int64_t size = index.packet_size;
  // The bytes from the break on are copied as they stand, with no terminator added.
  if (index.outcome == IndexOutcome::kDamaged) {
    AddRange(&plan, index.damage_offset, size);
    return plan;
  }
  if (index.tail_offset - index.terminator_offset == 2) {
    AddRange(&plan, index.terminator_offset, size);  // its own terminator and tail
  } else {
    // A lone zero byte at the end lies in neither range, so these two bytes replace it.
    plan.push_back({0, 0, true});
    AddRange(&plan, index.tail_offset, size);
  }
  return plan;
}

// Ignores the row's removal mark; a k outside 1 to count() makes at() throw.
PacketPlan SpamPacketPlan(const MessageIndex& index, size_t k) {
  const IndexRow& row = index.rows.at(k - 1);
  PacketPlan plan;
  AddRange(&plan, 0, static_cast<int64_t>(kPacketHeaderSize));
  AddRange(&plan, row.offset, row.end);
  plan.push_back({0, 0, true});
  return plan;
}

int64_t PlanSize(const PacketPlan& plan) {
  int64_t size = 0;
  for (const PlanPiece& piece : plan) size += piece.terminator ? 2 : piece.end - piece.begin;
  return size;
}

Status WritePlan(PacketBytes& bytes, const PacketPlan& plan, ByteSink& sink) {
  static const uint8_t kTerminator[2] = {0, 0};
  for (const PlanPiece& piece : plan) {
    if (piece.terminator) {
      Status status = sink.Write(kTerminator, sizeof kTerminator);
      if (!status.ok()) return status;
      continue;
    }
    for (int64_t at = piece.begin; at < piece.end;) {
      const uint8_t* data = nullptr;
      size_t got = 0;
      const size_t want = static_cast<size_t>(
          std::min<int64_t>(piece.end - at, static_cast<int64_t>(bytes.window())));
      Status status = bytes.View(at, want, &data, &got);
      if (!status.ok()) return status;
      // The plan reaches past the packet's end; stopping quietly would leave less output than
      // PlanSize promised.
      if (got == 0) return Status::Error(kDosReadFault);
      status = sink.Write(data, got);
      if (!status.ok()) return status;
      at += static_cast<int64_t>(got);
    }
  }
  return Status::Ok();
}

}  // namespace js
