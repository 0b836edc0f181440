// Inbound hand-over: moves a filtered packet into the inbound directory
// for the tosser.
//
// A packet is only ever renamed, never copied, and never replaces a file
// that is already in the inbound directory: it goes there under its own
// name or, when that is taken (or the rename fails otherwise), under a free
// numbered name "NNNNNNNN.PKT".  The numbers go on from the highest such
// name the inbound directory holds (looked up at the run's first fallback,
// at least 10,000,000; 10,000,001 is then the first name tried) and only
// grow during the run, so a name taken by an earlier run is never tried
// again.  A name counts as free when the directory search finds no plain
// file of that name in either case and the rename (which never replaces)
// succeeds; a taken name moves on to the next number, without a limit
// below 99,999,999.  The packet stays where it is when the inbound
// directory cannot be searched (missing) or a rename fails otherwise.
//
// Inbound mode is switched off for the rest of the run, with one "! " line,
// when no inbound directory is configured or it is not on the file system
// of the packet's directory (a rename cannot cross file systems); the
// packet then stays where it is.
#pragma once

#include <cstdint>
#include <string>

#include "config/config.h"
#include "platform/host.h"
#include "run/pending_packets.h"
#include "run/run_record.h"

namespace js {

// Fallback name in the inbound directory (which ends in "/"): the number
// as eight digits with leading zeros and ".PKT".
std::string InboundFallbackName(const std::string& inbound_dir, int32_t number);

// Inbound mode over one run: on as configured until switched off (see
// above), the inbound directory, and the last fallback number taken.
class InboundHandover {
 public:
  explicit InboundHandover(const Configuration& config)
      : on_(config.inbound_mode), dir_(config.inbound_dir) {}

  // Whether filtered mail goes to the inbound directory.
  bool on() const { return on_; }
  const std::string& dir() const { return dir_; }
  // The last fallback number taken: raised to the highest "NNNNNNNN.PKT"
  // in the inbound directory at the run's first fallback.
  int32_t sequence() const { return sequence_; }

  // True when packets of dir (ends in "/") can be moved into the inbound
  // directory; otherwise inbound mode is switched off (see above).
  bool Reachable(Host& host, RunRecord& record, const std::string& dir);

  // packet_name: a full path, or a name relative to the current directory.
  // True when the packet now lies in the inbound directory.
  bool MoveToInbound(Host& host, RunRecord& record, const std::string& packet_name);

  // Hands a bare packet over after the filter: its queued rewrite is
  // committed first (the hand-over moves the packet by its name, so its new
  // content must be in place), its content is synced (what the mailer wrote
  // may not be on disk yet, and the rename must not carry a name without
  // its bytes), then MoveToInbound.  A packet the filter skipped goes over
  // unfiltered, as it came: the tosser then decides about it as it would
  // without this program, and nothing is delivered twice.  *moved: the
  // packet now lies in the inbound directory.  A failed commit is a fatal
  // stop, returned before the packet is touched.
  FatalStop HandOverPacket(Host& host, RunRecord& record, PendingPackets& pending,
                           const std::string& packet_name, bool* moved);

 private:
  bool ScanFallbackNumbers(Host& host);
  void SwitchOff(RunRecord& record, const std::string& why);

  bool on_;
  std::string dir_;
  int32_t sequence_ = 10000000;
  bool sequence_scanned_ = false;
};

}  // namespace js
