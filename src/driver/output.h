// Operator output: the one routine LogLine writes a time-stamped line to
// the screen (cut to 79 columns), to the log (cut to 128 characters) and,
// on request, the bare text with a leading blank to REPORT.TXT.  Write
// failures are not reported.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace js {

constexpr size_t kLogLineMax = 128;

// "| hh:mm:ss  SPAM | " + text, cut to 128 characters.
std::string FormatLogLine(const LocalTime& now, std::string_view text);
// "|----------------| Opened  5-Mar-1997 14:05:09 ---------------------".
std::string FormatLogBanner(std::string_view word, const LocalTime& now);

class Output {
 public:
  explicit Output(Host& host) : host_(host) {}

  void LogLine(bool report, std::string_view text);

  // Writes one line straight into REPORT.TXT (the empty line before a
  // removed message).  A failure is returned to the caller, who treats it
  // as fatal; without a report file nothing is written and ok() returns.
  Status WriteReportLine(std::string_view line);

  // Opens the log for appending, creating it when missing.
  bool OpenLog(const std::string& name);
  void WriteLogBanner(std::string_view word);  // "Opened" / "Closed"
  void WriteLogEmptyLine();
  void CloseLog();
  bool log_is_open() const { return log_ != nullptr; }

  void CreateReport(const std::string& path);  // truncates
  void CloseReport();

 private:
  void WriteFileLine(File* file, std::string_view line);

  Host& host_;
  std::unique_ptr<File> log_;
  std::unique_ptr<File> report_;
};

}  // namespace js
