#include "filter/operator_report.h"

#include <string>

#include "filter/netmail_return.h"
#include "support/clock.h"
#include "support/number_text.h"
#include "support/text_lines.h"

namespace js {

namespace {

// REPORT.TXT's lines, each ended by a CR.  The file's bytes come from
// mail (names, subjects), so a Ctrl-Z does not end it and a NUL becomes a
// blank.  A file that cannot be read gives nothing.
std::string ReportLines(Host& host, const std::string& path) {
  std::string out;
  std::unique_ptr<File> file;
  if (!host.OpenFile(path, OpenMode::kReadOnly, &file).ok()) return out;
  TextLineReader reader(*file, /*ctrl_z_ends=*/false);
  std::string line;
  while (reader.Next(&line)) out += WithoutNul(line) + "\r";
  return out;
}

}  // namespace

void WriteOperatorReport(Host& host, const RunSettings& settings, RunRecord& record,
                         const HexDigitSource& serial_digits) {
  const Configuration& config = settings.config;
  if (config.netmail_dir.empty() || record.counters.spam_count <= 0) return;

  NewStoredMessage message;
  switch (CreateStoredMessage(host, config.netmail_dir, &message)) {
    case CreateMessageResult::kCreated:
      break;
    case CreateMessageResult::kCannotCreate:
      NetmailNotWritten(settings, record, config.netmail_dir, message.failure);
      return;
    case CreateMessageResult::kNoFreeNumber:
      record.MailLeft(NoFreeNumberLine(config.netmail_dir));
      return;
  }

  const FtnAddress& own = config.own_address;
  LocalTime now = host.Now();
  StoredMessageHeader header;
  header.from_user_name = config.from_name;
  header.to_user_name = config.report_to;
  header.subject = "Junksift Report";
  header.date_time = StoredDateTime(now);
  header.dest_net = header.orig_net = own.net;
  header.dest_node = header.orig_node = own.node;
  header.attribute = kMsgPrivate;
  auto head = EncodeStoredHeader(header);

  std::string bytes(head.begin(), head.end());
  bytes += MsgIdLine(own, serial_digits ? serial_digits
                                        : SeededHexDigits(MsgIdSeed(now, message.number)));
  std::string address = OwnAddressText(own);
  bytes += "\x01" "INTL " + address + " " + address + "\r";
  if (own.point != 0) {
    bytes += "\x01" "FMPT " + NumberText(own.point) + "\r";
    bytes += "\x01" "TOPT " + NumberText(own.point) + "\r";
  }
  bytes += ReportLines(host, settings.home_dir + "REPORT.TXT");
  bytes += "\r--- Junksift 1.5\r";
  bytes.push_back('\0');

  Status st = message.file->Write(bytes.data(), bytes.size());
  // On disk with its name: a power cut must not leave an empty message
  // where the netmail reader finds one.
  if (st.ok()) st = message.file->Sync();
  if (st.ok()) st = message.file->Close();
  if (st.ok()) st = host.SyncDirectory(config.netmail_dir);
  if (!st.ok()) {
    // An incomplete message would show as a cut-off report; the full
    // text is still in REPORT.TXT.
    message.file.reset();
    // Best effort: the failure told below is the one that matters.
    (void)host.DeleteFile(message.path);
    record.MailLeft("! Netmail report not written, Dos error " + NumberText(st.number()));
    return;
  }
  record.output.LogLine(false, "  Netmail report was written");
}

}  // namespace js
