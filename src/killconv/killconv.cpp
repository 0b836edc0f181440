#include "killconv/killconv.h"

#include <memory>

#include "support/text.h"
#include "support/text_lines.h"

namespace js {

bool ConvertKillLine(std::string_view line, std::string* output) {
  if (UpCaseText(line).find("/XXX") == std::string::npos) return false;
  std::string_view text = line;
  size_t quote = text.find('"');
  if (quote != std::string_view::npos) {
    text.remove_prefix(quote + 1);
    text = text.substr(0, text.find('"'));
  }
  *output = Cut(std::string(kKillTextPrefix) + std::string(text), kMaxText);
  return true;
}

void ConvertKillList(Host& host) {
  std::unique_ptr<File> in;
  if (!host.OpenFile("QWIRN.OT", OpenMode::kRead, &in).ok()) return;
  std::unique_ptr<File> out;
  if (!host.OpenFile("JUNKSIFT.INC", OpenMode::kCreate, &out).ok()) return;

  TextLineReader reader(*in);
  std::string line, converted;
  while (reader.Next(&line)) {
    if (!ConvertKillLine(line, &converted)) continue;
    converted += "\r\n";
    if (!out->Write(converted.data(), converted.size()).ok()) break;
  }
  out->Close();
  in->Close();
}

int RunKillConv(Host& host) {
  host.console().WriteLine(kKillConvBanner);
  ConvertKillList(host);
  return 0;
}

}  // namespace js
