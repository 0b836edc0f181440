/*
 * Picks the kill entries out of QWIRN.OT and writes each as a KillText line to JUNKSIFT.INC.
 * RunKillConv settles the options and the directory first, because ConvertKillList opens both
 * files by bare name. That function then reads line by line and leaves the choice and rewriting of
 * a line to ConvertKillLine.
 */
#include "killconv/killconv.h"

#include <array>
#include <memory>

#include "support/options.h"
#include "support/text_layout.h"
#include "support/text_lines.h"
#include "support/upper_case.h"

namespace js {

bool ConvertKillLine(std::string_view line, std::string* output) {
  // The marker counts anywhere in the line, even inside the quotes; the upper-cased copy serves
  // this test only.
  if (UpCaseText(line).find("/XXX") == std::string::npos) return false;
  std::string_view text = line;
  size_t quote = text.find('"');
  if (quote != std::string_view::npos) {
    text.remove_prefix(quote + 1);
    // Without a closing quote, find gives npos and substr keeps the whole rest. The line "Make
    // Money" /xxx yields the text Make Money, without its quotes.
    text = text.substr(0, text.find('"'));
  }
  *output = Cut(std::string(kKillTextPrefix) + std::string(text), kMaxText);
  return true;
}

void ConvertKillList(Host& host) {
  std::unique_ptr<File> in;
  if (!host.OpenFile("QWIRN.OT", OpenMode::kReadOnly, &in).ok()) return;
  std::unique_ptr<File> out;
  if (!host.OpenFile("JUNKSIFT.INC", OpenMode::kCreate, &out).ok()) return;

  TextLineReader reader(*in);
  std::string line, converted;
  while (reader.Next(&line)) {
    if (!ConvertKillLine(line, &converted)) continue;
    // Added after the cut to 255, so a line in the file can take 257 bytes.
    converted += "\r\n";
    if (!out->Write(converted.data(), converted.size()).ok()) break;
  }
  // A failed close is a write error at the end: as with any other, the
  // lines written are kept and no error is shown.  The list was only read.
  (void)out->Close();
  (void)in->Close();
}

namespace {

constexpr std::array<OptionSpec, 3> kOptions = {{
    {"--help", false, "-h"},
    {"--version", false, {}},
    {"--home", true, {}},
}};

constexpr int kExitUsage = 1;

int UsageError(Console& console, const std::string& problem) {
  console.WriteError("killconv: " + problem + "\nTry 'killconv --help' for more information.\n");
  return kExitUsage;
}

}  // namespace

int RunKillConv(Host& host, const std::vector<std::string>& args) {
  Console& console = host.console();
  ParsedOptions options;
  std::string error;
  if (!ParseOptions(args, kOptions, &options, &error)) return UsageError(console, error);
  // Help wins over --version and over stray parameters, but not over options that fail to parse.
  if (options.Has("--help")) {
    console.WriteLine("Usage: killconv [--home DIR]");
    console.WriteLine("Turns the kill entries (lines with /XXX) of QWIRN.OT into KILLTEXT lines");
    console.WriteLine("in JUNKSIFT.INC, both in DIR (default: the current directory), for you to");
    console.WriteLine("copy into JUNKSIFT.CFG.  See killconv(1).");
    return 0;
  }
  if (options.Has("--version")) {
    console.WriteLine("killconv " JS_VERSION);
    return 0;
  }
  if (!options.params.empty()) return UsageError(console, "unexpected parameter " + options.params[0]);
  const std::string home = options.Value("--home");
  // Must come before the conversion, whose file names are relative; an empty home stays in the
  // current directory.
  if (!home.empty() && !host.ChangeDir(home).ok()) {
    return UsageError(console, "cannot enter the directory " + home);
  }
  console.WriteLine(kKillConvBanner);
  ConvertKillList(host);
  return 0;
}

}  // namespace js
