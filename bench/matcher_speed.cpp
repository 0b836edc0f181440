// Speed of the KILLTEXT automaton alone, against the plain loop that
// searches every rule on its own, on the message texts of a corpus made by
// make_corpus.  Both must find the same rule for every message.  When the
// corpus configuration names character sets, each text is scanned in its
// own set and the plain loop searches its folded characters.
//
// Usage: matcher_speed CORPUS_DIR
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "rules/kill_rules.h"
#include "rules/kill_text_matcher.h"
#include "support/upper_case.h"
#include "testing/buffer_search.h"

namespace {

// Processor time of this process, so a busy machine does not skew the
// figures.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The message texts of one packet, followed by structure: 58-byte header,
// then per message 34 bytes of head and four zero-ended strings.
void CollectTexts(const std::string& packet, std::vector<std::string>* texts) {
  size_t pos = 58;
  while (pos + 34 <= packet.size() && packet[pos] == 2 && packet[pos + 1] == 0) {
    pos += 34;
    for (int field = 0; field < 3; ++field) {
      size_t end = packet.find('\0', pos);
      if (end == std::string::npos) return;
      pos = end + 1;
    }
    size_t end = packet.find('\0', pos);
    if (end == std::string::npos) return;
    texts->push_back(packet.substr(pos, end + 1 - pos));  // with its zero byte
    pos = end + 1;
  }
}

bool Admits(js::RuleScope scope, bool netmail) {
  return scope == js::kScopeBoth || scope == (netmail ? js::kScopeNetmail : js::kScopeEchomail);
}

bool IsNetmail(const std::string& text) {
  std::string head = js::UpCaseText(std::string_view(text).substr(0, 5));
  return head != "AREA:" && head != "\x01" "AREA";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: matcher_speed CORPUS_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  js::Configuration config;
  js::BeginConfiguration({}, &config);
  {
    std::ifstream in(dir + "/JUNKSIFT.CFG", std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      js::ApplyConfigurationLine(line, dir, &config, number);
    }
  }
  std::vector<std::string> texts;
  size_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/packets")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string packet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CollectTexts(packet, &texts);
  }
  for (const std::string& t : texts) bytes += t.size();

  const bool charsets = config.CharsetsNamed();
  double start = CpuSeconds();
  js::KillTextMatcher legacy;
  js::KillRules rules;
  if (charsets) rules.Build(config);
  else legacy.Build(config.kill_text);
  const double build = (CpuSeconds() - start);
  const js::KillTextMatcher& matcher = charsets ? rules.matcher() : legacy;

  // The set of each text, found before the clock runs.
  std::vector<js::Charset> set_of(texts.size(), js::Charset::kCp437);
  if (charsets) {
    for (size_t i = 0; i < texts.size(); ++i) set_of[i] = rules.CharsetOf(texts[i]);
  }
  auto coding = [&](size_t i) -> const js::KillTextMatcher::Coding& {
    return charsets ? rules.CodingOf(set_of[i]) : legacy.ByteCoding();
  };

  std::vector<int> last(texts.size());
  start = CpuSeconds();
  int rounds = 0;
  do {
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string& t = texts[i];
      last[i] = matcher.LastMatch(coding(i), reinterpret_cast<const uint8_t*>(t.data()), t.size(),
                                  IsNetmail(t));
    }
    ++rounds;
  } while ((CpuSeconds() - start) < 1.0);
  const double automaton = (CpuSeconds() - start) / rounds;

  // The plain loop on a sample of about 2 MB, checked against the automaton.
  start = CpuSeconds();
  size_t sample_bytes = 0, sample = 0, mismatches = 0;
  for (; sample < texts.size() && sample_bytes < (size_t{2} << 20); ++sample) {
    const std::string& t = texts[sample];
    const bool net = IsNetmail(t);
    int found = -1;
    const std::u32string folded = charsets ? rules.CodecOf(set_of[sample]).Folded(t) : U"";
    for (size_t r = 0; r < config.kill_text.size(); ++r) {
      const js::TextRule& rule = config.kill_text[r];
      if (!Admits(rule.scope, net)) continue;
      if (charsets) {
        const std::u32string& text = rules.folded_kill_text()[r].text;
        if (!text.empty() && folded.find(text) != std::u32string::npos) found = static_cast<int>(r);
      } else if (js::testing::SearchBufferNoCase(reinterpret_cast<const uint8_t*>(t.data()),
                                                 t.size(),
                                                 reinterpret_cast<const uint8_t*>(rule.text.data()),
                                                 rule.text.size()) != js::testing::kNotFound) {
        found = static_cast<int>(r);
      }
    }
    if (found != last[sample]) ++mismatches;
    sample_bytes += t.size();
  }
  const double plain = (CpuSeconds() - start);

  const double mb = static_cast<double>(bytes) / 1e6;
  const double sample_mb = static_cast<double>(sample_bytes) / 1e6;
  std::printf("rules           %zu KILLTEXT, %zu states, %.2f MB tables, built in %.1f ms\n",
              config.kill_text.size(), matcher.StateCount(),
              static_cast<double>(matcher.MemoryBytes()) / 1e6, build * 1e3);
  std::printf("automaton       %8.1f MB/s (CPU) over %zu message texts (%.1f MB)\n",
              mb / automaton, texts.size(), mb);
  std::printf("plain loop      %8.1f MB/s (CPU) 1000 x %s, %.1f MB sample\n", sample_mb / plain,
              charsets ? "folded search" : "SearchBufferNoCase", sample_mb);
  if (mismatches != 0) {
    std::printf("MISMATCH in %zu of %zu messages\n", mismatches, sample);
    return 1;
  }
  return 0;
}
