/*
 * Carries a rule hit through to its effects on the packet, the log, the spam archive and the
 * repack scripts. DecideAndHandle settles the flood count first, then lets the kill, address and
 * allow rules choose, and passes a removal to HandleMatch. A message kept by an allow rule only
 * gets its log block. HandleMatch marks the index row, logs, notes the statistics, files the
 * message, and only then returns netmail, adds the script entry and sounds the speaker. Each fatal
 * stop ends this chain at once, so the steps before it stay done and the later ones do not happen.
 * The PacketJob and RunRecord passed in hold the state shared from message to message.
 */
#include "filter/handle_match.h"

#include <string>
#include <vector>

#include "filter/safe_return.h"
#include "ftn/ftn_address.h"
#include "ftn/message_addresses.h"
#include "ftn/packet_header.h"
#include "run/run_store.h"
#include "support/control_chars.h"
#include "support/number_text.h"
#include "support/text_layout.h"

namespace js {

namespace {

// The kill rule a removal row names: the keyword, with the text for
// KILLTEXT and KLUDGEKILL.
std::string KillRuleName(const MatchResult& match) {
  // Only the first hit is named, so the order of these tests decides which rule the statistics
  // credit. With both from and subject set the result is KILLFROM alone, while MatchedRuleTexts
  // lists both. Area is tested before subject here, the other way round from that list.
  if (match.from) return "KILLFROM";
  if (match.to) return "KILLTO";
  if (match.area) return "AREAKILL";
  if (match.subject) return "KILLSUBJECT";
  if (match.kludge) return "KLUDGEKILL \"" + MailFieldText(match.matched_kludge) + "\"";
  if (match.text) return "KILLTEXT \"" + match.matched_text + "\"";
  return "";
}

// Writes the block for message k, removed or kept, and leaves the area text in *area_label for the
// caller's repack entry. On a fatal stop *area_label is not set. flood may be null; otherwise its
// text follows the other keywords.
FatalStop LogRemovalBlock(const RunSettings& settings, RunRecord& record, const PacketJob& job,
                          size_t k, const PackedMessage& message, const MatchResult& match,
                          const AddressKillMatch& address, bool removed, std::string* area_label,
                          const FloodRemoval* flood = nullptr) {
  Output& out = record.output;
  out.LogLine(false, "  " + RepeatChar('-', 58));
  // Only this write has its status tested. A failure ends the block right after the dashed line,
  // before the message is named.
  Status status = out.WriteReportLine("");
  if (!status.ok()) {
    return CannotWriteStop(out, status, "HandleMatch", settings.home_dir + "REPORT.TXT");
  }
  out.LogLine(false, "  " + job.packet_name + (removed ? " : Deleted message " : " : Kept message ") +
                         NumberText(static_cast<int32_t>(k)));
  for (const std::string& rule : MatchedRuleTexts(match, address)) {
    out.LogLine(false, "  Keyword      : " + rule);
  }
  if (flood != nullptr) out.LogLine(false, "  Keyword      : " + MailFieldText(flood->log));

  // One position serves both AreaLabel and the kludge loop below: the loop goes on from where
  // AreaLabel left it, so the area has to be read first.
  size_t position = 0;
  *area_label = MailFieldText(AreaLabel(message, &position));
  out.LogLine(true, "  Area         : " + *area_label);
  out.LogLine(true, "  Written      : " + MailFieldText(message.DateFieldText()));
  out.LogLine(true, "  From         : " + MailFieldText(message.from_name));
  out.LogLine(true, "  To           : " + MailFieldText(message.to_name));
  out.LogLine(true, "  Subject      : " + MailFieldText(message.subject));
  std::string kludge;
  while (NextKludgeLine(message.text, &position, &kludge)) {
    out.LogLine(false, "  Kludge       : " + MailFieldText(kludge));
  }
  return {};
}

// The statistics' row of a removal: its kind, the rule and where it is.
void NoteRemoval(RunStore& store, const PacketJob& job, const PackedMessage& message,
                 const MatchResult& match, const AddressKillMatch& address,
                 const FloodRemoval* flood) {
  RemovalRecord removal;
  // One removal row holds one address rule. When both an origin and a destination rule hit, the
  // origin rule is recorded, though the log block names both.
  const RuleRef* address_rule =
      address.origin_rule != nullptr ? address.origin_rule : address.destination_rule;
  // A flood removal is recorded under the flood rule before the match is looked at.
  // DecideAndHandle passes flood for a removal only when no other rule removes the message.
  if (flood != nullptr) {
    removal.kind =
        flood->kind == FloodRemoval::Kind::kFlood ? RemovalKind::kFlood : RemovalKind::kCrossPost;
    removal.config_line = flood->config_line;
    removal.rule = flood->rule;
  } else {
    removal.kind = KindOfRemoval(match, address_rule != nullptr);
    // Only address and flood removals carry a configuration line number; for the kill tables'
    // rules config_line keeps its default.
    if (removal.kind == RemovalKind::kAddress) {
      removal.config_line = address_rule->line;
      removal.rule = address_rule->keyword + " " + address_rule->written;
    } else {
      removal.rule = KillRuleName(match);
    }
  }
  const MessageAddress origin = OriginOf(message, match.is_netmail, ZonesOf(job.header));
  // An origin that cannot be determined leaves the field empty, and the removal is still noted.
  if (origin.address) removal.origin = FtnAddressText(*origin.address);
  removal.area = match.area_name;
  store.NoteRemoval(std::move(removal));
}

}  // namespace

std::vector<std::string> MatchedRuleTexts(const MatchResult& match,
                                          const AddressKillMatch& address) {
  std::vector<std::string> rules;
  if (match.from) rules.push_back("KILLFROM");
  if (match.to) rules.push_back("KILLTO");
  if (match.subject) rules.push_back("KILLSUBJECT");
  if (match.area) rules.push_back("AREAKILL");
  if (match.kludge) rules.push_back("KLUDGEKILL \"" + MailFieldText(match.matched_kludge) + "\"");
  if (match.text) rules.push_back("KILLTEXT \"" + match.matched_text + "\"");
  // Origin before destination. Either pointer may be null, and when both rules hit, each gets its
  // own line.
  for (const RuleRef* rule : {address.origin_rule, address.destination_rule}) {
    if (rule != nullptr) rules.push_back(RuleRefText(*rule));
  }
  return rules;
}

// The rising tone and the falling one mirror each other: the first pair is 800 and 700 Hz, the
// last 1200 and 300 Hz. The loop has 401 steps of 4 ms, and the calls are made one after another.
void AlarmSweep(Host& host) {
  for (int f = 800; f <= 1200; ++f) {
    host.Tone(f, 2);
    host.Tone(1500 - f, 2);
  }
  host.Silence();
}

void SoundMatch(Host& host, const Configuration& config, RunRecord& record) {
  if (!config.sound_on) return;
  // Break checking goes back on only at the end of the function, so a return added between the two
  // calls would leave it off.
  host.SetBreakChecking(false);
  // The flag lives in the run's record, not in the packet's job, so a later packet gets the short
  // tone too.
  if (!record.alarm_sounded) {
    AlarmSweep(host);
    record.alarm_sounded = true;
  } else {
    host.Tone(262, 50);
    host.Silence();
  }
  host.SetBreakChecking(true);
}

// Order matters here: the message is marked and logged before it is filed, and filing supplies the
// number and path that the repack entry needs. A protected message takes the same path up to the
// filing, then leaves early.
FatalStop HandleMatch(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                      RunRecord& record, PacketJob& job, SpamArchive& archive, size_t k,
                      const PackedMessage& message, const MatchResult& match,
                      const AddressKillMatch& address, const FloodRemoval* flood) {
  const Configuration& config = settings.config;
  // A protected sender's message (a mail robot's) stays in the packet
  // unless a KILLKLUDGE rule matched it.
  const bool removed = match.kludge || !IsProtectedSender(message.from_name);
  job.changed = true;  // the packet's block of removal lines is closed
  if (removed) {
    // k counts from 1 and rows from 0, so message 1 is row 0. A k outside the index makes at()
    // throw instead of marking a wrong message.
    job.index.rows.at(k - 1).removal = true;
    job.removed = true;
    // The addition is done unsigned because signed overflow would be undefined; a count at the
    // int32 maximum wraps round.
    record.counters.spam_count =
        static_cast<int32_t>(static_cast<uint32_t>(record.counters.spam_count) + 1u);
  }

  std::string area_label;
  if (FatalStop stop = LogRemovalBlock(settings, record, job, k, message, match, address, removed,
                                       &area_label, flood);
      !stop.ok()) {
    return stop;
  }
  // Noted before the filing tells whether the message was filed in an earlier run, so a message
  // met again is noted again as well. A run without a store skips this.
  if (removed && record.store != nullptr) {
    NoteRemoval(*record.store, job, message, match, address, flood);
  }

  RepackEntry entry;
  SpamFiling filing;
  // kCopied is passed for a message that stays in its packet, kMoved for one that leaves it. The
  // call also fills the entry's spam_path and the filing record used below.
  if (FatalStop stop = archive.FileSpamPacket(job, k, &entry.spam_path, &filing,
                                              removed ? SpamCopy::kMoved : SpamCopy::kCopied);
      !stop.ok()) {
    return stop;
  }
  entry.number = filing.number;
  if (!removed) {
    // Filed for the operator to look at, but still on its way: it is not
    // returned, counted or announced, and no script puts it back a second
    // time.
    record.output.LogLine(true, "  Action       : Kept, protected sender");
    return {};
  }

  // Filed before with its script entries (a rerun after a kill): it was
  // returned then too, and is only removed again.
  if (filing.entered) {
    SoundMatch(host, config, record);
    return {};
  }
  // The return comes before AddRepackEntry, so a fatal stop here leaves the message filed but
  // without its script entry.
  if (match.is_netmail && config.net_return) {
    if (FatalStop stop = ReturnIfSafe(host, settings, record, job, message); !stop.ok()) {
      return stop;
    }
  }

  // The name comes from the filing number padded to eight digits: 42 gives 00000042.PKT.
  entry.spam_name = ZeroPadNumber(entry.number, 8) + ".PKT";
  entry.area_label = area_label;
  entry.date_field = MailFieldText(message.DateFieldText());
  entry.from_name = MailFieldText(message.from_name);
  entry.to_name = MailFieldText(message.to_name);
  entry.subject = MailFieldText(message.subject);
  entry.address = PacketAddressText(job.header);
  entry.archive_type = job.archive_type;
  // The type indexes pack_commands directly, so it is checked against both ends first. A bare
  // packet has type 0 and keeps an empty pack command.
  if (job.archive_type > 0 && job.archive_type <= kArchiveTypeCount) {
    entry.pack_command = config.pack_commands[static_cast<size_t>(job.archive_type)];
  }
  entry.archive_name = job.archive_name;
  // Removed on arrival: it goes back to the tosser, not to the mailer's
  // inbound, where the next run would remove it again.
  if (inbound.on()) entry.inbound_dir = inbound.dir();
  entry.extracted = host.Now();
  archive.AddRepackEntry(entry, filing);

  SoundMatch(host, config, record);
  return {};
}

std::optional<FloodRemoval> CountForFloodRules(RunRecord& record,
                                               const std::optional<FloodKey>& key) {
  if (record.store == nullptr) return std::nullopt;
  return record.store->CheckFlood(key);
}

// Must stay in step with DecideAndHandle: a new way to remove a message that is missing here would
// be passed over for messages this function answers false for.
bool MayBeRemovedAfterAll(const RunSettings& settings, const MatchResult& match,
                          const std::optional<FloodRemoval>& counted) {
  return match.any() || counted.has_value() || settings.message_rules.HasAddressKills();
}

FatalStop DecideAndHandle(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                          RunRecord& record, PacketJob& job, SpamArchive& archive, size_t k,
                          const PackedMessage& message, const MatchResult& match,
                          const std::optional<FloodRemoval>* counted) {
  const MessageRules& rules = settings.message_rules;
  // Every echomail message counts for the flood rules, whatever else
  // decides it; they remove only what nothing else removes or keeps.
  std::optional<FloodRemoval> flood;
  // A non-null counted means the message has been counted, even when the optional it points to is
  // empty (no removal). Counting again here would bring it nearer to its flood limit twice.
  if (counted != nullptr) {
    flood = *counted;
  } else if (record.store != nullptr) {
    flood = record.store->CheckFlood(message, match, ZonesOf(job.header));
  }
  // Without message rules nothing can keep the message, so a kill match wins and the flood result
  // is used only when there is none.
  if (rules.empty()) {  // the kill tables alone decide
    if (match.any()) {
      return HandleMatch(host, settings, inbound, record, job, archive, k, message, match);
    }
    if (flood) {
      return HandleMatch(host, settings, inbound, record, job, archive, k, message, match, {},
                         &*flood);
    }
    return {};
  }
  const MessageDecision decision = rules.Decide(message, match, ZonesOf(job.header));
  // flood is not passed on here: when a kill or address rule removes the message, the log and
  // statistics name that rule, even if a flood limit was exceeded too.
  if (decision.remove) {
    return HandleMatch(host, settings, inbound, record, job, archive, k, message, match,
                       decision.address);
  }
  if (decision.kept_by != nullptr) {
    std::string area_label;
    if (FatalStop stop = LogRemovalBlock(settings, record, job, k, message, match, decision.address,
                                         false, &area_label);
        !stop.ok()) {
      return stop;
    }
    record.output.LogLine(true, "  Action       : Kept by " + RuleRefText(*decision.kept_by));
  } else if (flood && !decision.area_kept) {
    // Decide named no keeping rule at this point, so the allow rules are asked separately before
    // the flood rule may remove the message. If one keeps it, the block names both the flood rule
    // and the keeper.
    if (const RuleRef* kept = rules.KeptBy(message, match, ZonesOf(job.header))) {
      std::string area_label;
      if (FatalStop stop = LogRemovalBlock(settings, record, job, k, message, match,
                                           decision.address, false, &area_label, &*flood);
          !stop.ok()) {
        return stop;
      }
      record.output.LogLine(true, "  Action       : Kept by " + RuleRefText(*kept));
    } else {
      return HandleMatch(host, settings, inbound, record, job, archive, k, message, match,
                         decision.address, &*flood);
    }
  }
  return {};
}

}  // namespace js
