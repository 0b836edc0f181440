#include "filter/handle_match.h"

#include <string>

#include "filter/netmail_return.h"
#include "ftn/packet_header.h"
#include "support/control_chars.h"
#include "support/number_text.h"
#include "support/text_layout.h"

namespace js {

namespace {

void LogRemovalBlock(Host& host, const RunSettings& settings, RunRecord& record,
                     const PacketJob& job, size_t k, const PackedMessage& message,
                     const MatchResult& match, bool removed, std::string* area_label) {
  Output& out = record.output;
  out.LogLine(false, "  " + RepeatChar('-', 58));
  Status status = out.WriteReportLine("");
  if (!status.ok()) {
    FatalFileStop(host, out, status, "HandleMatch", settings.home_dir + "REPORT.TXT");
  }
  out.LogLine(false, "  " + job.packet_name + (removed ? " : Deleted message " : " : Kept message ") +
                         NumberText(static_cast<int32_t>(k)));
  if (match.from) out.LogLine(false, "  Keyword      : KILLFROM");
  if (match.to) out.LogLine(false, "  Keyword      : KILLTO");
  if (match.subject) out.LogLine(false, "  Keyword      : KILLSUBJECT");
  if (match.area) out.LogLine(false, "  Keyword      : AREAKILL");
  if (match.kludge) {
    out.LogLine(false,
                "  Keyword      : KLUDGEKILL \"" + MailFieldText(match.matched_kludge) + "\"");
  }
  if (match.text) out.LogLine(false, "  Keyword      : KILLTEXT \"" + match.matched_text + "\"");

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
}

}  // namespace

void AlarmSweep(Host& host) {
  for (int f = 800; f <= 1200; ++f) {
    host.Tone(f, 2);
    host.Tone(1500 - f, 2);
  }
  host.Silence();
}

void SoundMatch(Host& host, const Configuration& config, RunRecord& record) {
  if (!config.sound_on) return;
  host.SetBreakChecking(false);
  if (!record.alarm_sounded) {
    AlarmSweep(host);
    record.alarm_sounded = true;
  } else {
    host.Tone(262, 50);
    host.Silence();
  }
  host.SetBreakChecking(true);
}

void HandleMatch(Host& host, const RunSettings& settings, const InboundHandover& inbound,
                 RunRecord& record, PacketJob& job, SpamArchive& archive, size_t k,
                 const PackedMessage& message, const MatchResult& match) {
  const Configuration& config = settings.config;
  // A protected sender's message (a mail robot's) stays in the packet
  // unless a KILLKLUDGE rule matched it.
  const bool removed = match.kludge || !IsProtectedSender(message.from_name);
  job.changed = true;  // the packet's block of removal lines is closed
  if (removed) {
    job.index.rows.at(k - 1).removal = true;
    job.removed = true;
    record.counters.spam_count =
        static_cast<int32_t>(static_cast<uint32_t>(record.counters.spam_count) + 1u);
  }

  std::string area_label;
  LogRemovalBlock(host, settings, record, job, k, message, match, removed, &area_label);

  RepackEntry entry;
  const SpamFiling filing = archive.FileSpamPacket(job, k, &entry.spam_path,
                                                  removed ? SpamCopy::kMoved : SpamCopy::kCopied);
  entry.number = filing.number;
  if (!removed) {
    // Filed for the operator to look at, but still on its way: it is not
    // returned, counted or announced, and no script puts it back a second
    // time.
    record.output.LogLine(true, "  Action       : Kept, protected sender");
    return;
  }

  // Filed before with its script entries (a rerun after a kill): it was
  // returned then too, and is only removed again.
  if (filing.entered) {
    SoundMatch(host, config, record);
    return;
  }
  if (match.is_netmail && config.net_return) ReturnNetmail(host, settings, record, message);

  entry.spam_name = ZeroPadNumber(entry.number, 8) + ".PKT";
  entry.area_label = area_label;
  entry.date_field = MailFieldText(message.DateFieldText());
  entry.from_name = MailFieldText(message.from_name);
  entry.to_name = MailFieldText(message.to_name);
  entry.subject = MailFieldText(message.subject);
  entry.address = PacketAddressText(job.header);
  entry.archive_type = job.archive_type;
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
}

}  // namespace js
