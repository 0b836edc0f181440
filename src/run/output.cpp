#include "run/output.h"

#include <algorithm>

#include "support/clock.h"
#include "support/control_chars.h"
#include "support/text_layout.h"

namespace js {

namespace {

constexpr int kLogAttribute = 3;
constexpr int kNormalAttribute = 7;

}  // namespace

bool IsWarningText(std::string_view text) {
  return text.starts_with("! ");
}

std::string FormatLogLine(const LocalTime& now, std::string_view text, std::string_view mark) {
  std::string line = "| " + TimeText(now) + " " + std::string(mark) + " | ";
  if (IsWarningText(text)) return line.append(text);
  return Cut(line.append(Cut(text, kLogLineMax)), kLogLineMax);
}

std::string FormatLogBanner(std::string_view word, const LocalTime& now) {
  return "|----------------| " + std::string(word) + " " + DateText(now) + " " +
         TimeText(now) + " " + RepeatChar('-', 21);
}

Status Output::Files::FlushLog() {
  if (log_pending.empty()) return Status::Ok();
  Status status = log ? log->Write(log_pending.data(), log_pending.size()) : Status::Ok();
  log_pending.clear();
  return status;
}

Status Output::Files::FlushReport() {
  if (report_pending.empty()) return Status::Ok();
  Status status =
      report ? report->Write(report_pending.data(), report_pending.size()) : Status::Ok();
  report_pending.clear();
  return status;
}

Output::Output(Host& host) : host_(host), files_(std::make_unique<Files>()) {}

void Output::AddLine(std::string* pending, std::string_view line) {
  pending->append(line);
  pending->append("\r\n");
  if (pending->size() >= kFlushAt) Flush();  // write failures are not reported
}

void Output::Flush() {
  (void)files_->FlushLog();
  (void)files_->FlushReport();
}

// The terminal keeps its last column free, so that a full line never
// makes it wrap on its own.
void Output::WriteScreenLine(std::string_view line, bool warning) {
  Console& console = host_.console();
  const int width = console.ScreenWidth();
  if (width <= 0) {  // no terminal: nothing is cut
    console.WriteLine(line);
    return;
  }
  const size_t columns = static_cast<size_t>(std::max(width - 1, 1));
  if (!warning) {
    console.WriteLine(CutWithMarker(line, static_cast<int>(columns), ' '));
    return;
  }
  do {
    console.WriteLine(line.substr(0, columns));
    line.remove_prefix(std::min(columns, line.size()));
  } while (!line.empty());
}

void Output::LogLine(bool report, std::string_view text) {
  // Names found on disk and anything else from outside never break the
  // line: a control character shows as "?".
  const bool warning = IsWarningText(text);
  const std::string shown =
      OneLineText(warning ? text : text.substr(0, std::min(text.size(), kLogLineMax)));
  if (report && files_->report) {
    files_->report_pending += ' ';
    AddLine(&files_->report_pending, shown);
  }
  std::string line = FormatLogLine(host_.Now(), shown, mark_);
  Console& console = host_.console();
  console.SetAttribute(kLogAttribute);
  WriteScreenLine(line, warning);
  if (files_->log) AddLine(&files_->log_pending, line);
  console.SetAttribute(kNormalAttribute);
}

Status Output::WriteReportLine(std::string_view line) {
  if (files_->report == nullptr) return Status::Ok();
  files_->report_pending.append(line);
  files_->report_pending.append("\r\n");
  return files_->FlushReport();
}

Status Output::OpenLog(const std::string& name) {
  std::unique_ptr<File> file;
  if (!host_.OpenFile(name, OpenMode::kAppend, &file).ok()) {
    // Never over an old log that could not be appended to.
    Status status = host_.OpenFile(name, OpenMode::kCreateNew, &file);
    if (!status.ok()) return status;
    // Made anew, then opened again for appending: the lines another run
    // appends meanwhile (one that gave up waiting for the lock) stay.
    std::unique_ptr<File> appending;
    if (host_.OpenFile(name, OpenMode::kAppend, &appending).ok()) file = std::move(appending);
  }
  (void)files_->FlushLog();
  files_->log = std::move(file);
  return Status::Ok();
}

void Output::WriteLogBanner(std::string_view word) {
  if (files_->log) AddLine(&files_->log_pending, FormatLogBanner(word, host_.Now()));
}

void Output::WriteLogEmptyLine() {
  if (files_->log) AddLine(&files_->log_pending, "");
}

void Output::CloseLog() {
  (void)files_->FlushLog();
  // As for its writes: the log is where a failure would be told, so a
  // failed close has nowhere to go.
  if (files_->log != nullptr) (void)files_->log->Close();
  files_->log.reset();
}

void Output::CreateReport(const std::string& path) {
  (void)files_->FlushReport();
  std::unique_ptr<File> file;
  if (host_.OpenFile(path, OpenMode::kCreate, &file).ok()) {
    files_->report = std::move(file);
  }
}

void Output::CloseReport() {
  (void)files_->FlushReport();
  // As for its writes: the report is a copy of lines the log has too.
  if (files_->report != nullptr) (void)files_->report->Close();
  files_->report.reset();
}

}  // namespace js
