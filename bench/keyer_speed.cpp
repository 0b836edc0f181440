// Speed of the flood rules' per-message keys: the text key (TextKeyer::Key)
// and the message identity (MessageIdentity), over a generated corpus of
// echomail bodies in CP866, CP437 and UTF-8 (kludges, quoted lines, blank
// lines, tearline, origin, SEEN-BY and PATH around text: Russian in CP866,
// English with a few accented words in CP437, Russian, Latin, Greek, CJK
// and emoji mixed in UTF-8).  Prints MB/s of processor time per set and a check value of
// every key and identity: the same seed must give the same check value
// before and after a change to either.
//
// Usage: keyer_speed [MB per set, default 8] [seed, default 1]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ftn/packed_message.h"
#include "rules/text_fingerprint.h"
#include "run/flood_key.h"
#include "support/charset.h"

namespace {

// Processor time of this process, so a busy machine does not skew the
// figures.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Words of each set's mail, mixed case, with the set's own letters.
const std::vector<std::u32string>& WordsOf(js::Charset set) {
  static const std::vector<std::u32string> russian = {
      U"Привет",        U"всем",   U"купите",    U"слона",
      U"дёшево",        U"ПРОДАМ", U"модем",     U"на",
      U"скорости",      U"и",      U"в",         U"не",
      U"что",           U"это",    U"сообщение", U"эхоконференции",
      U"Фидонет",       U"узел",   U"поинт",     U"Москва",
      U"2:5020/1234.5", U"USR",    U"Courier",   U"V.Everything",
      U"33600",         U"bps",    U"--",        U"(с)",
      U"1999",          U"г.",     U"всё",       U"ЖЁЛТЫЙ"};
  static const std::vector<std::u32string> western = {
      U"Hello", U"all",  U"buy",   U"cheap",   U"widgets",   U"now!",   U"the",     U"of",
      U"and",   U"to",   U"BBS",   U"FidoNet", U"1:234/567", U"$19.95", U"call",    U"today.",
      U"(c)",   U"1995", U"--",    U"in",      U"is",        U"that",   U"for",     U"it",
      U"with",  U"as",   U"was",   U"on",      U"modem",     U"USR",    U"Courier", U"V.34",
      U"sysop", U"node", U"point", U"echo",    U"mail",      U"FREQ",   U"files",   U"Grüße",
      U"aus",   U"Köln", U"café",  U"señor"};
  static const std::vector<std::u32string> mixed = {
      U"Привет", U"всем",   U"дёшево",  U"ПРОДАМ", U"Grüße", U"Köln", U"Straße",  U"café",
      U"naïve",  U"Ελλάδα", U"ΑΘΗΝΑ",   U"東京",   U"€",     U"😀",    U"hello",   U"world",
      U"buy",    U"cheap",  U"widgets", U"now!",   U"the",   U"and",  U"FidoNet", U"2:5020/1234.5",
      U"UTF-8",  U"today.", U"über",    U"ñ",      U"(c)",   U"2026", U"--",      U"Ω"};
  return set == js::Charset::kCp866 ? russian : set == js::Charset::kCp437 ? western : mixed;
}

// One echomail body as a tosser hands it on, its zero byte included.
std::string MakeBody(const js::CharsetCodec& codec, std::mt19937& random) {
  const std::vector<std::u32string>& words = WordsOf(codec.charset());
  std::uniform_int_distribution<size_t> word(0, words.size() - 1), lines(8, 60), pick(0, 99);
  std::u32string text;
  const size_t count = lines(random);
  for (size_t l = 0; l < count; ++l) {
    const size_t kind = pick(random);
    if (kind < 8) {
      text += U"\r";  // a blank line
      continue;
    }
    std::u32string line = kind < 25 ? U" XY> " : kind < 28 ? U"\t " : U"";
    const size_t width = 30 + pick(random) % 45;
    while (line.size() < width) {
      line += words[word(random)];
      line += pick(random) < 5 ? U"  " : U" ";
    }
    text += line + U"\r";
  }
  std::string body =
      "AREA:RU.FLOOD\r\x01MSGID: 2:5020/1234.5 5f3a0001\r\x01PID: GED+LNX 1.1.5\r\x01"
      "CHRS: ";
  body += std::string(js::CharsetName(codec.charset())) + " 2\r";
  body += codec.Encode(text);
  body +=
      "--- GoldED+/LNX 1.1.5\r * Origin: Somewhere (2:5020/1234.5)\r"
      "SEEN-BY: 5020/1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\r"
      "SEEN-BY: 5030/1 2 3\r\x01PATH: 5020/1234 1\r";
  body += '\0';
  return body;
}

js::PackedMessage MakeMessage(std::string text, size_t n) {
  js::PackedMessage message;
  message.from_name = "Ivan Petrov " + std::to_string(n % 97);
  message.to_name = "All";
  message.subject = "Re: cheap widgets " + std::to_string(n % 13);
  const char date[] = "18 Dec 26  10:20:30";
  for (size_t i = 0; i < sizeof date; ++i) message.header.date_time[i] = date[i];
  message.text = std::move(text);
  return message;
}

// Runs pass over the corpus until a second of processor time has gone;
// the seconds one pass takes.
template <typename Pass>
double Time(Pass pass) {
  const double start = CpuSeconds();
  int rounds = 0;
  do {
    pass();
    ++rounds;
  } while (CpuSeconds() - start < 1.0);
  return (CpuSeconds() - start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const double mb_per_set = argc > 1 ? std::atof(argv[1]) : 8.0;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  if (mb_per_set <= 0) {
    std::fprintf(stderr, "usage: keyer_speed [MB per set] [seed]\n");
    return 2;
  }
  std::printf("%-7s %10s %10s %12s %12s  %s\n", "set", "messages", "MB", "Key MB/s",
              "identity MB/s", "check");
  uint64_t all = 0;
  for (js::Charset set : {js::Charset::kCp866, js::Charset::kCp437, js::Charset::kUtf8}) {
    const std::optional<js::CharsetCodec> codec = js::CharsetCodec::Load(set);
    if (!codec) {
      std::printf("%-7s cannot be loaded (iconv)\n", std::string(js::CharsetName(set)).c_str());
      return 1;
    }
    std::mt19937 random(seed);
    std::vector<js::PackedMessage> messages;
    size_t bytes = 0;
    while (static_cast<double>(bytes) < mb_per_set * 1e6) {
      messages.push_back(MakeMessage(MakeBody(*codec, random), messages.size()));
      bytes += messages.back().text.size();
    }
    const js::TextKeyer keyer(*codec);

    uint64_t check = 0;
    volatile uint64_t sink = 0;
    const double key = Time([&] {
      uint64_t x = 0;
      for (const js::PackedMessage& m : messages) x = x * 31 + keyer.Key(m.text).value_or(0);
      sink = x;
    });
    check ^= sink;
    const double identity = Time([&] {
      uint64_t x = 0;
      for (const js::PackedMessage& m : messages) {
        x = x * 31 + js::MessageIdentity(m, "2:5020/1234.5", "RU.FLOOD");
      }
      sink = x;
    });
    check ^= sink * 3;
    all ^= check;
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-7s %10zu %10.1f %12.1f %12.1f  %016llx\n",
                std::string(js::CharsetName(set)).c_str(), messages.size(), mb, mb / key,
                mb / identity, static_cast<unsigned long long>(check));
  }
  std::printf("check   %016llx\n", static_cast<unsigned long long>(all));
  return 0;
}
