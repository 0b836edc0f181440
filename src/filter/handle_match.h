// What happens to a message that matched a kill rule: it is marked for
// removal, counted, described on screen, in the log and in the report,
// filed in the spam archive, returned when it is netmail and returning is
// on, entered in the repack scripts, and announced on the speaker.
//
// A message from a protected sender (a mail robot) that no KILLKLUDGE rule
// matched stays in its packet: its block says "Kept message" and
// "  Action       : Kept, protected sender", and a copy is filed for the
// operator to look at; it is not counted as removed, not returned, gets
// no repack entry and no sound, and does not make its bundle change.  The
// message's fields reach the log, the report and the scripts through
// MailFieldText: they can never start a line or a kludge there.
//
// A message the spam archive filed before, script entries and all (met
// again after a run was killed before its packet was replaced), is
// removed and counted again but not filed, returned or entered a second
// time (filter/spam_archive.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "filter/inbound.h"
#include "filter/packet_job.h"
#include "filter/spam_archive.h"
#include "ftn/packed_message.h"
#include "platform/host.h"
#include "rules/address_kill_rules.h"
#include "rules/flood_limits.h"
#include "rules/message_rules.h"
#include "rules/rules.h"
#include "run/flood_key.h"
#include "run/run_record.h"
#include "run/run_settings.h"

namespace js {

// k: the message's 1-based number in the packet.  Sets job.changed, and
// job.removed when the message leaves the packet.  inbound: a message
// removed on arrival goes back to the tosser, not to the mailer's inbound.  A failed write of the
// report's empty line, every failing file step of the filing and a returned netmail that cannot
// be written are fatal stops, returned at once: nothing more is done for the message.
// address: the KILLADDR and KILLTOADDR rules that hit it, named in the
// block after the other keywords; flood: the FLOODLIMIT or CROSSPOST rule
// that removes it, named last with its counts.  A removal is noted in the
// run's store (record.store) for the statistics.
FatalStop HandleMatch(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                      RunRecord& record, PacketJob& job, SpamArchive& archive, size_t k,
                      const PackedMessage& message, const MatchResult& match,
                      const AddressKillMatch& address = {}, const FloodRemoval* flood = nullptr);

// Decides message k with every rule of the run (the kill tables' match,
// the address and allow rules) and acts: a removal goes to HandleMatch; a
// message an allow rule keeps gets a block that names the kill rules that
// hit it and the rule that kept it ("  Action       : Kept by KEEPFROM
// "NAME" (line N)"), and stays, uncounted, unfiled; echomail in a KEEPAREA
// area, and a message no rule hit, pass without a line.  With the run's
// store (record.store) every echomail message is counted for the flood
// rules; they remove a message no kill rule removes and no allow rule
// keeps.  The fatal stops are HandleMatch's, and a kept message's report
// line that cannot be written.  counted: what the flood rules decided when
// the message was counted already (CountForFloodRules), else null.
FatalStop DecideAndHandle(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                          RunRecord& record, PacketJob& job, SpamArchive& archive, size_t k,
                          const PackedMessage& message, const MatchResult& match,
                          const std::optional<FloodRemoval>* counted = nullptr);

// Counts a message for the flood rules by the key the read-ahead made for
// it, and says whether they remove it (nothing without the run's store).
std::optional<FloodRemoval> CountForFloodRules(RunRecord& record,
                                               const std::optional<FloodKey>& key);

// Whether DecideAndHandle has anything to do with a message the kill
// tables did not hit and the flood rules (counted) keep: only address kill
// rules could still remove it.  When not, the message need not be read.
bool MayBeRemovedAfterAll(const RunSettings& settings, const MatchResult& match,
                          const std::optional<FloodRemoval>& counted);

// The rules that hit a message as its removal block names them, one text
// each ("KILLFROM", "KLUDGEKILL \"line\"", "KILLADDR \"2:5020/*\" (line 3)"),
// in the block's order.
std::vector<std::string> MatchedRuleTexts(const MatchResult& match,
                                          const AddressKillMatch& address = {});

// The alarm: f = 800 .. 1200 Hz, each 2 ms, interleaved with 1500 - f Hz
// for 2 ms, then silence (about 1.6 seconds).
void AlarmSweep(Host& host);

// The signal for one removed message when the sound is on: the sweep for
// the first of the run, a 262 Hz tone of 50 ms for every later one, with
// Ctrl-C blocked while the speaker sounds.
void SoundMatch(Host& host, const Configuration& config, RunRecord& record);

}  // namespace js
