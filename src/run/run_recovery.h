// A run that ended without closing (killed, or a power cut): the next run
// says so and clears what it left in the spam archive.
//
// While a run works, its home directory holds the marker JUNKSIFT.RUN,
// made once the home directory's lock is taken and removed when the run
// ends in order (its summary written, or a fatal stop through the host's
// exit).  Only one run holds the lock, so a marker found by the next run
// is one that a run could not remove.
//
// What such a run may leave in SPAMMED, and what goes:
// - a spam packet created empty (its number taken) and never written:
//   every empty numbered packet (00000057.PKT, 0 bytes) goes.  It holds no
//   message, so no message goes with it; when the index names its number
//   for a message met again, the filing writes that packet anew whole, as
//   for a missing one (filter/spam_archive.h);
// - FILED.NEW, the index being compacted (run/spam_index.h): the old index
//   still stands, so the half-written copy goes.
// And in the mail directory, once its lock is held (so no live run of ours
// works there): the temporaries of rewritten packets ("JUNKSIFT.TMP",
// "JS000001.TMP" ..., written there when the work directory lies on
// another file system) and a bundle's new archive ("JUNKSIFT.NEW").  Each
// is renamed over its packet or bundle in one step, so one still under
// its own name was never put in place: the original stands whole.
// The work directory (TMP) is the run's own and is emptied at the end of
// every run that is not an inbound one.  Nothing else is touched.
#pragma once

#include <string>

#include "platform/host.h"

namespace js {

inline constexpr char kRunMarkerName[] = "JUNKSIFT.RUN";

// "! The previous run ended without closing (killed or a power cut): recovering".
std::string UnclosedRunLine();

// Makes the marker in home_dir (ends with "/"); true when it was there
// already: the previous run ended without closing.  A marker that cannot
// be made is no failure: only the next run's line depends on it.
bool BeginRunMarker(Host& host, const std::string& home_dir);
// Removes the marker: the run ended in order.
void EndRunMarker(Host& host, const std::string& home_dir);

// Removes what a run that ended without closing left in spam_dir (ends
// with "/"), as said above; returns how many files went.
int ClearUnclosedRunLeftovers(Host& host, const std::string& spam_dir);
// The same in the mail directory mail_dir (ends with "/").
int ClearUnclosedRunTemporaries(Host& host, const std::string& mail_dir);

}  // namespace js
