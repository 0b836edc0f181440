// Operator output: the one routine LogLine writes a time-stamped line to
// the screen, to the log and, on request, the bare text with a leading
// blank to REPORT.TXT.  Every control character of the text shows as "?"
// (OneLineText), so a file name or anything else from outside never
// breaks a line.  Write failures are not reported.
//
// Widths.  A warning (a text that begins with "! ") names what the
// operator must act on, mostly a path, so it is never cut: the log and
// the report get it whole, and on a terminal it goes on over as many
// screen lines as it needs.  Any other text is cut to 128 characters
// before anything is written, and its log line to 128 characters in all.
// On a terminal a screen line uses one column less than the terminal is
// wide (79 of 80) and a longer one shows its first columns and a blank;
// when standard output is no terminal (cron mail, hooks, pipes) screen
// lines are written whole.
//
// Lines for the log and the report are gathered in memory and written in
// one piece by Flush(): the filter flushes after every packet, and a full
// buffer (32 KB), closing either file, WriteReportLine and the run's
// shutdown after a fatal stop flush too.  The screen gets every line at
// once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace js {

constexpr size_t kLogLineMax = 128;

// True for a warning: a text that begins with "! ".
bool IsWarningText(std::string_view text);

// "| hh:mm:ss  SPAM | " + text, cut to 128 characters unless the text is
// a warning; the mark of a dry run is "DRY " instead of "SPAM".
std::string FormatLogLine(const LocalTime& now, std::string_view text,
                          std::string_view mark = "SPAM");
// "|----------------| Opened  5-Mar-1997 14:05:09 ---------------------".
std::string FormatLogBanner(std::string_view word, const LocalTime& now);

class Output {
 public:
  explicit Output(Host& host);

  void LogLine(bool report, std::string_view text);

  // Marks every following line as one of a dry run.
  void MarkDryRun() { mark_ = "DRY "; }

  // Writes one line straight into REPORT.TXT (the empty line before a
  // removed message), after the report lines gathered so far.  A failure
  // is returned to the caller, who treats it as fatal; without a report
  // file nothing is written and ok() returns.
  Status WriteReportLine(std::string_view line);

  // Writes the gathered log and report lines to their files.
  void Flush();

  // Opens the log for appending, creating it when missing; the failure of
  // the creation when neither works.
  Status OpenLog(const std::string& name);
  void WriteLogBanner(std::string_view word);  // "Opened" / "Closed"
  void WriteLogEmptyLine();
  void CloseLog();
  bool log_is_open() const { return files_->log != nullptr; }

  void CreateReport(const std::string& path);  // truncates
  void CloseReport();

 private:
  // The open files and their gathered lines.
  struct Files {
    std::unique_ptr<File> log, report;
    std::string log_pending, report_pending;
    Status FlushLog();
    Status FlushReport();
  };
  static constexpr size_t kFlushAt = 32 * 1024;

  void AddLine(std::string* pending, std::string_view line);
  void WriteScreenLine(std::string_view line, bool warning);

  Host& host_;
  std::string mark_ = "SPAM";
  std::unique_ptr<Files> files_;
};

}  // namespace js
