// Inbound hand-over: moves a filtered packet into the inbound directory
// for the tosser.
//
// A packet is only ever renamed, never copied, and never replaces a file
// that is already in the inbound directory: it goes there under its own
// name or, when that is taken (or the rename fails otherwise), under the
// next free numbered name "NNNNNNNN.PKT" from ctx.inbound_sequence (which
// starts at 10,000,000 for each run and only grows: at most 101 names are
// tried per packet, 10,000,001 first).  A name counts as free when the
// directory search finds no plain file of that name in either case; a
// failing search (inbound directory missing) counts as taken.
//
// Inbound mode is switched off for the rest of the run, with one "! " line,
// when no inbound directory is configured or it is not on the file system
// of the packet's directory (a rename cannot cross file systems); the
// packet then stays where it is.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_context.h"

namespace js {

// Fallback name in the inbound directory (which ends in "/"): the number
// as eight digits with leading zeros and ".PKT".
std::string InboundFallbackName(const std::string& inbound_dir, int32_t number);

// packet_name: a full path, or a name relative to the current directory.
// True when the packet now lies in the inbound directory.
bool MoveToInbound(RunContext& ctx, const std::string& packet_name);

// Hands a packet over after the filter: its queued rewrite is committed
// first (the hand-over moves the packet by its name, so its new content
// must be in place), then MoveToInbound.  A packet the filter skipped goes
// over unfiltered, as it came: the tosser then decides about it as it would
// without this program, and its bundle can go, so nothing is delivered
// twice.
bool HandOverPacket(RunContext& ctx, const std::string& packet_name);

}  // namespace js
