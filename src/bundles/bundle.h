// ARCmail bundle processing: unpack into the work directory (the current
// directory during the walk), filter every packet, then repack the bundle
// when it changed or, in inbound mode, hand its packets over to the inbound
// directory and delete it.
//
// Mail is never lost and never reported as removed while it is still sent
// on:
// - a bundle is filtered only when the unpack succeeded (the archiver
//   started and ended with errorlevel 0); otherwise it stays as it is and
//   nothing in the work directory is filtered, repacked or handed over;
// - the work directory is emptied of every entry before every bundle, so
//   what is found there after the unpack came out of this bundle (in
//   inbound mode too: any packet left there belongs to a bundle that was
//   kept); after the unpack it is left holding plain files only (see
//   KeepOnlyPlainFiles in bundle.cpp).  When either fails, or the run has
//   no work directory, the bundle is left alone with a "! " line;
// - in inbound mode every packet of the bundle is handed over once all are
//   filtered and committed (packets of 60 bytes or less, which the filter
//   does not read, and packets the filter skipped, unfiltered, as well),
//   synced, noted in the hand-over journal and moved; the bundle is
//   deleted only when none is left in the work directory; otherwise it
//   stays and a "! " line says so (bundles/bundle_handover.h);
// - packets of the bundle that an earlier run handed over already (the
//   journal, run/handover_journal.h) are removed after the unpack, before
//   the filter sees them; a bundle repacked in normal mode then no longer
//   holds them;
// - a bundle that stays as it was after its messages were filed (a failed
//   repack that left it untouched, no pack command, a bundle kept in
//   inbound mode) has its spam copies withdrawn and its removals
//   uncounted, with a "! " line in the log and the report: every message is
//   still in it, and the next run files them once;
// - a bundle is repacked by rebuilding it (bundles/bundle_rebuild.h): a
//   new archive of the filtered packets and the members that are no
//   packets replaces it in one step, so no old member stays beside its
//   filtered copy;
// - a bundle that cannot be opened for change (another user's) is left as
//   it is, with a "! " line;
// - a bundle that is a symbolic link is unpacked, repacked or deleted
//   through its target, and only when that lies in the mail directory
//   tree (run/mail_files.h); the link stays a link;
// - a repacked bundle keeps its owner, group and mode;
// - an archive type without an unpack command is not run (the command
//   processor would be asked to run the received file itself), and outside
//   inbound mode a bundle whose type has no pack command is not filtered,
//   since it could not be repacked.
#pragma once

#include <string>

#include "filter/inbound.h"
#include "platform/host.h"
#include "run/busy_flags.h"
#include "run/handover_journal.h"
#include "run/mail_files.h"
#include "run/pending_packets.h"
#include "run/read_ahead.h"
#include "run/run_record.h"
#include "run/run_settings.h"
#include "run/spam_store.h"
#include "swapexec/swap_exec.h"

namespace js {

// path: the entry as the walk found it (absolute, or relative to the
// current directory).  Anything that is not a non-empty ARCmail-named
// plain file is dropped without a line.  Its packets go through
// FilterPacket (filter/filter_packet.h) with the run's record, spam store,
// queue of rewrites and read-ahead; busy_flags and mail_files guard the
// file, journal and swap_engine serve the hand-over and the archivers.
// A fatal stop (the filter's, a commit's, the swap engine's) is returned at
// once: the bundle stays as it was, the packet in hand and the node's busy
// flags are left for the run's shutdown (they go after its commit).
FatalStop ProcessBundle(Host& host, const RunSettings& settings, InboundHandover& inbound,
                        RunRecord& record, SpamStore& spam, PendingPackets& pending,
                        ReadAhead& read_ahead, BusyFlags& busy_flags, MailFiles& mail_files,
                        HandoverJournal& journal, SwapEngine* swap_engine, const std::string& path);

// Empties the work directory (settings.work_dir) of every entry, whatever it
// is, never following a link; without a NETMAIL directory the plain files
// "*.msg" (returned netmail, written there then) stay.  Queued packet
// rewrites are committed first, and the hand-over journal (kept beside
// the work directory) is settled, since what the work directory holds
// tells which packets of the last bundle were delivered.  *clear true when
// everything else went; false without a work directory or when the
// journal cannot be settled (then nothing is removed).  A commit that
// fails is a fatal stop, returned before anything is touched.
FatalStop ClearWorkDirectory(Host& host, const RunSettings& settings, Output& output,
                             PendingPackets& pending, HandoverJournal& journal, bool* clear);

}  // namespace js
