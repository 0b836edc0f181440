// Repacking a bundle by rebuilding it, so that no old member stays beside
// its filtered copy.
//
// Pack commands add files to an archive by name.  A bundle member stored
// with a directory path ("sub/dir/33333333.pkt") is unpacked flat, so
// adding the filtered packet back would leave the old member, spam and
// all, beside a second copy of every kept message.  Instead a new archive
// is made from scratch, with the commands running in the work directory
// (the current directory) as always:
// 1. the files of the work directory wait in a directory of their own
//    below it while every member of the bundle is unpacked there again,
//    flat, with the unpack command and the pattern "*";
// 2. of what that gave, the old packets ("*.PKT" in any case) and what is
//    not a plain file go, never followed; the filtered packets come back,
//    and the members that are no packets stay (one of them that the first
//    unpack took as well must hold the same bytes, or the bundle is not
//    rebuilt); the program's own files (returned netmail) come back but
//    are not packed;
// 3. the pack command writes "JUNKSIFT.NEW" beside the bundle (an 8.3 name
//    with an extension: arc cuts longer names, and zip, arj and arc add
//    their own extension to a name without one) from the filtered packets
//    and those members; being new, no packer keeps a backup (jlha's .bak);
// 4. the new archive must be of the bundle's type; it gets the bundle's
//    owner, group and mode, is synced, and is renamed over the bundle in
//    one step (the directory synced after).
// The bundle is untouched until that rename: any failure on the way leaves
// it as it was and removes the new archive.  A link stays a link: path is
// the file itself (a link's target).  The spam archive and the rewritten
// packets must be durable before this runs (the pending packets are
// committed first).
#pragma once

#include <string>

#include "platform/host.h"
#include "run/output.h"
#include "run/run_settings.h"
#include "swapexec/swap_exec.h"

namespace js {

// The name of the new archive, beside the bundle.
constexpr char kNewBundleName[] = "JUNKSIFT.NEW";

// Rebuilds the bundle at path (absolute) of the archive type from the work
// directory (the current directory).  *rebuilt true when the new bundle
// is in place; false when the bundle stays as it was (the archiver's
// lines, and a line saying why when they do not, are written).  The swap
// engine's fatal stop is returned at once, the bundle untouched, the work
// directory as the stop found it.
FatalStop RebuildBundle(Host& host, const RunSettings& settings, Output& output,
                        SwapEngine* swap_engine, const std::string& path, int type, bool* rebuilt);

}  // namespace js
