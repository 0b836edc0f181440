/*
 * Turns the run's counters into the closing statistics block and sends it to the log. SummaryLines
 * does the arithmetic and touches no output; PrintSummary takes the elapsed time once, then logs
 * the lines in order. Averages whose divisor is not positive are left out, so the block varies in
 * length.
 */
#include "driver/summary.h"

#include "support/number_text.h"
#include "support/text_layout.h"

namespace js {

namespace {

std::string Count(int32_t value) { return GroupedNumber(value, 14); }
// One column narrower than Count, so that the number with its "b" ends in the same column as a
// plain count.
std::string Bytes(int32_t value) { return GroupedNumber(value, 13) + "b"; }

}  // namespace

std::vector<std::string> SummaryLines(const RunCounters& c, int32_t seconds_used) {
  std::vector<std::string> lines;
  // Also guards the division by packet_count further down. A counter that has wrapped to a
  // negative value gives no block either.
  if (c.packet_count <= 0) return lines;
  lines.push_back("");
  lines.push_back("  Spam messages removed     : " + Count(c.spam_count));
  lines.push_back("  Archives                  : " + Count(c.archive_count));
  lines.push_back("  Archive size              : " + Bytes(c.archive_bytes));
  if (c.archive_count > 0)
    lines.push_back("  Average archive size      : " + Bytes(c.archive_bytes / c.archive_count));
  lines.push_back("  PKT files                 : " + Count(c.packet_count));
  lines.push_back("  PKT size                  : " + Bytes(c.packet_bytes));
  // Integer division drops the fraction: 7 packets in 2 archives show as 3.
  if (c.archive_count > 0)
    lines.push_back("  PKT files in each archive : " + Count(c.packet_count / c.archive_count));
  lines.push_back("  Average PKT size          : " + Bytes(c.packet_bytes / c.packet_count));
  lines.push_back("  Total messages            : " + Count(c.message_count));
  if (c.message_count > 0)
    lines.push_back("  Average message size      : " + Bytes(c.packet_bytes / c.message_count));
  if (c.archive_count > 0)
    lines.push_back("  Messages in each archive  : " + Count(c.message_count / c.archive_count));
  if (c.packet_bytes > 0) {
    // Computed in 64 bits: past 21 MB of bundles the 32-bit product would
    // wrap and show a nonsense ratio.
    int64_t ratio = static_cast<int64_t>(c.archive_bytes) * 100 / c.packet_bytes;
    // For example, 300 archive bytes against 1000 packet bytes show as 30%.
    lines.push_back("  Compression ratio         : " +
                    PadLeft(std::to_string(ratio), 13) + "% (Less=better)");
  }
  lines.push_back("  Seconds used              : " + Count(seconds_used));
  return lines;
}

void PrintSummary(Host& host, Stopwatches& stopwatches, RunRecord& record) {
  int32_t seconds = stopwatches.ElapsedSeconds(1, host.Now());
  for (const std::string& line : SummaryLines(record.counters, seconds)) {
    record.output.LogLine(true, line);
  }
}

}  // namespace js
