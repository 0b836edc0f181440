// CrashMail as an independent judge in tests: a throw-away set-up with an
// inbound, a netmail area, a bad area and one echo area (all *.msg
// directories), a toss, and the messages it stored.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace js::testing {

inline bool HaveCrashMail() {
  return RunCommand("command -v crashmail && command -v crashwrite").exit_code == 0;
}

// Writes dir/cm.prefs for the system 2:236/200 and makes its directories
// (in, out, tmp, msg/net, msg/bad, msg/echo).  extra_lines (PACKER ...)
// are added as they stand.
inline void WriteCrashMailConfig(const TempDir& dir, const std::string& echo_area,
                                 const std::string& extra_lines = "") {
  for (const char* d : {"in", "out", "tmp", "msg/net", "msg/bad", "msg/echo"}) dir.MakeDir(d);
  const std::string p = dir.path() + "/";
  dir.Write("cm.prefs",
            "SYSOP \"Test Sysop\"\n"
            "LOGFILE \"" + p + "cm.log\"\nLOGLEVEL 6\n"
            "INBOUND \"" + p + "in\"\nOUTBOUND \"" + p + "out\"\n"
            "TEMPDIR \"" + p + "tmp\"\nCREATEPKTDIR \"" + p + "tmp\"\n"
            "PACKETDIR \"" + p + "out\"\nSTATSFILE \"" + p + "stats\"\n"
            "DUPEFILE \"" + p + "dupes\" 200\nDUPEMODE IGNORE\n" + extra_lines +
            "AKA 2:236/200.0\n"
            "NETMAIL \"NETMAIL\" 2:236/200.0 MSG \"" + p + "msg/net\"\n"
            "AREA \"BAD\" 2:236/200.0 MSG \"" + p + "msg/bad\"\n"
            "AREA \"" + echo_area + "\" 2:236/200.0 MSG \"" + p + "msg/echo\"\n");
}

// Tosses what lies in dir/in; returns crashmail's output and its log.
inline std::string CrashMailToss(const TempDir& dir) {
  RunOutput run =
      RunCommand("crashmail SETTINGS " + ShellQuote(dir.Path("cm.prefs")) + " TOSS NOSECURITY");
  return run.out + dir.Read("cm.log");
}

struct TossedMessage {
  std::string area;   // "msg/net", "msg/bad" or "msg/echo"
  std::string bytes;  // the stored message file
};

// The stored messages of the three areas; crashmail's 1.msg, which holds
// its high-water mark, is left out.
inline std::vector<TossedMessage> TossedMessages(const TempDir& dir) {
  std::vector<TossedMessage> found;
  for (const char* area : {"msg/net", "msg/bad", "msg/echo"}) {
    for (const auto& e : std::filesystem::directory_iterator(dir.Path(area))) {
      if (e.path().filename() == "1.msg") continue;
      found.push_back({area, TempDir::ReadFile(e.path().string())});
    }
  }
  return found;
}

}  // namespace js::testing
