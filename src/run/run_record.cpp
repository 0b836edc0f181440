/*
 * Words the warning for a packet left in place, and logs a failed write before building its fatal
 * stop.
 */
#include "run/run_record.h"

#include "support/number_text.h"

namespace js {

std::string LeftAsItIsLine(const Status& why, const std::string& packet_path, int32_t staying) {
  std::string line = "! Packet left as it is";
  if (staying > 0) line += ", " + NumberText(staying) + " messages stay in it";
  return line + " (" + ReasonText(why) + "): " + packet_path;
}

FatalStop CannotWriteStop(Output& output, const Status& status, std::string_view where,
                          std::string_view file) {
  // Logged here because the stop is given only the number and the place, not the file's name.
  output.LogLine(false, "! Cannot write " + std::string(file) + ": " + ReasonText(status));
  return FatalStop(status.number(), where);
}

}  // namespace js
