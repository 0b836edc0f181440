/*
 * Formats operator lines and sends them to the screen, the log and the report. The log and report
 * are held as pointers that stay null until opened, and line writes to a null file are skipped, so
 * LogLine works before opening and after closing.
 */
#include "driver/output.h"

#include "support/clock.h"
#include "support/text.h"

namespace js {

namespace {

constexpr int kScreenWidth = 79;
constexpr int kLogAttribute = 3;
constexpr int kNormalAttribute = 7;

}  // namespace

std::string FormatLogLine(const LocalTime& now, std::string_view text) {
  // The second cut counts the prefix too, so a text of 128 characters loses its tail here.
  return Cut("| " + TimeText(now) + " SPAM | " + std::string(Cut(text, kLogLineMax)),
             kLogLineMax);
}

std::string FormatLogBanner(std::string_view word, const LocalTime& now) {
  return "|----------------| " + std::string(word) + " " + DateText(now) + " " +
         TimeText(now) + " " + RepeatChar('-', 21);
}

void Output::WriteFileLine(File* file, std::string_view line) {
  if (file == nullptr) return;
  std::string bytes(line);
  bytes += "\r\n";
  file->Write(bytes.data(), bytes.size());  // write failures are not reported
}

void Output::LogLine(bool report, std::string_view text) {
  std::string cut = Cut(text, kLogLineMax);
  // The report gets the text without time stamp, at most 129 characters with the leading blank.
  if (report) WriteFileLine(report_.get(), " " + cut);
  std::string line = FormatLogLine(host_.Now(), cut);
  Console& console = host_.console();
  console.SetAttribute(kLogAttribute);
  console.WriteLine(CutWithMarker(line, kScreenWidth, ' '));
  WriteFileLine(log_.get(), line);
  console.SetAttribute(kNormalAttribute);
}

Status Output::WriteReportLine(std::string_view line) {
  if (report_ == nullptr) return Status::Ok();
  std::string bytes(line);
  bytes += "\r\n";
  return report_->Write(bytes.data(), bytes.size());
}

bool Output::OpenLog(const std::string& name) {
  std::unique_ptr<File> file;
  // Append is tried first, since kCreate would empty an existing log.
  if (!host_.OpenFile(name, OpenMode::kAppend, &file).ok() &&
      !host_.OpenFile(name, OpenMode::kCreate, &file).ok()) {
    return false;
  }
  log_ = std::move(file);
  return true;
}

void Output::WriteLogBanner(std::string_view word) {
  WriteFileLine(log_.get(), FormatLogBanner(word, host_.Now()));
}

void Output::WriteLogEmptyLine() { WriteFileLine(log_.get(), ""); }

void Output::CloseLog() {
  if (log_ != nullptr) log_->Close();
  log_.reset();
}

void Output::CreateReport(const std::string& path) {
  std::unique_ptr<File> file;
  // A failed open leaves report_ unchanged; while it is null, WriteReportLine returns ok.
  if (host_.OpenFile(path, OpenMode::kCreate, &file).ok()) report_ = std::move(file);
}

void Output::CloseReport() {
  if (report_ != nullptr) report_->Close();
  report_.reset();
}

}  // namespace js
