// Writes a realistic benchmark corpus for JUNKSIFT: FTN Type 2+ packets of
// 20 to 400 messages (about 110 on average), messages of 0.1 to 8 KB (most
// 1 to 3 KB), 85 % echomail with AREA, SEEN-BY and PATH lines, netmail with
// INTL, FMPT and MSGID, English, CP437 and CP866 text, and about 6 %
// planted spam; plus the kill rules that catch the spam:
//
//   OUT/packets/XXXXXXXX.pkt   the packets
//   OUT/JUNKSIFT.CFG           1000 KILLTEXT phrases (8 to 60 characters,
//                              many sharing a stem, some with national
//                              letters) and 50 each of KILLFROM, KILLTO
//                              and KILLSUBJECT
//   OUT/phrases.txt            the 1000 phrases, one per line, for grep -F
//   OUT/expected.txt           "messages N", "spam N", "bytes N"
//
// With --charset SET (a CHRS identifier such as CP866, KOI8-R or UTF-8)
// every text is written in that set instead, with CHRS kludges naming it,
// and the configuration says CHARSET SET and CONFIGCHARSET UTF-8: its rules
// are written in UTF-8, national phrases in one script each.  Words and
// phrases the set cannot write are left out of the mail.
//
// Everything comes from one seeded generator, so a seed gives the same
// bytes on every run.  Every message is checked against the rules with the
// program's own rule tests: ham that happens to match is written again, so
// "spam" is exactly the number of messages a run must remove.
//
// With --every-kind the configuration also holds rules of every other
// kind (AREAKILL, KILLKLUDGE, KILLADDR, KILLTOADDR, KEEPFROM, KEEPADDR,
// KEEPAREA), and about 4 % more messages are planted for them: hits of
// each kind, alone and with a KILLTEXT phrase, spam an allow rule keeps,
// spam in a KEEPAREA area, a mail robot's spam (kept unless a KILLKLUDGE
// rule hits it too) and netmail without INTL whose origin comes from the
// packet header.  "spam" then counts what a run removes of them.  Without
// the option the corpus is the same bytes as before it existed.
//
// Usage: make_corpus OUT_DIR [--mb N] [--seed N] [--charset SET] [--every-kind]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_reader.h"
#include "ftn/message_addresses.h"
#include "ftn/packed_message.h"
#include "rules/kill_rules.h"
#include "rules/message_rules.h"
#include "rules/rules.h"
#include "support/charset.h"
#include "support/upper_case.h"

namespace {

// The KILLTEXT phrases of the corpus's configuration.
constexpr size_t kCorpusPhrases = 1000;

// SplitMix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
  size_t Between(size_t lo, size_t hi) { return lo + Below(hi - lo + 1); }
  bool Percent(unsigned p) { return Below(100) < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[Below(v.size())]; }

 private:
  uint64_t state_;
};

// UTF-8 source words to the DOS code pages: Cyrillic to CP866, the few
// Latin accented letters used here to CP437.
std::string ToDos(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    i += 2;
    unsigned b = '?';
    if (cp >= 0x410 && cp <= 0x42F) b = 0x80 + (cp - 0x410);
    else if (cp >= 0x430 && cp <= 0x43F) b = 0xA0 + (cp - 0x430);
    else if (cp >= 0x440 && cp <= 0x44F) b = 0xE0 + (cp - 0x440);
    else if (cp == 0x401) b = 0xF0;
    else if (cp == 0x451) b = 0xF1;
    else {
      static const struct { unsigned cp, b; } latin[] = {
          {0xE9, 0x82}, {0xFC, 0x81}, {0xE4, 0x84}, {0xF6, 0x94}, {0xF1, 0xA4}, {0xE7, 0x87},
          {0xE8, 0x8A}, {0xE0, 0x85}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1},
          {0xE2, 0x83}, {0xEA, 0x88}, {0xEF, 0x8B}, {0xE5, 0x86}, {0xC9, 0x90}, {0xFB, 0x96},
          {0xF4, 0x93}, {0xC7, 0x80}, {0xD1, 0xA5}};
      for (auto l : latin) {
        if (l.cp == cp) b = l.b;
      }
    }
    out += static_cast<char>(b);
  }
  return out;
}

// How the corpus writes its UTF-8 source texts: through ToDos, or (with
// --charset) in one set, where a text the set cannot write gives nothing.
class MailSet {
 public:
  MailSet() = default;
  explicit MailSet(js::Charset set) : codec_(js::CharsetCodec::Load(set)) {}
  bool named() const { return codec_.has_value(); }
  std::string Name() const { return std::string(js::CharsetName(codec_->charset())); }
  std::optional<std::string> Write(std::string_view utf8) const {
    if (!codec_) return ToDos(utf8);
    const std::u32string chars = Utf8().Decode(utf8);
    for (char32_t c : chars) {
      if (!codec_->CanWrite(c)) return std::nullopt;
    }
    return codec_->Encode(chars);
  }
  // Upper case of a phrase as written in the configuration.
  std::string Upper(const std::string& phrase) const {
    return codec_ ? Utf8().UpperCase(phrase) : js::UpCaseText(phrase);
  }

 private:
  static const js::CharsetCodec& Utf8() {
    static const js::CharsetCodec utf8 = *js::CharsetCodec::Load(js::Charset::kUtf8);
    return utf8;
  }
  std::optional<js::CharsetCodec> codec_;
};

std::vector<std::string> Words(const char* text, const MailSet* set = nullptr) {
  std::vector<std::string> words;
  std::string w;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\0') {
      std::optional<std::string> written = set ? set->Write(w) : w;
      if (!w.empty() && written) words.push_back(*written);
      w.clear();
      if (*p == '\0') break;
    } else {
      w += *p;
    }
  }
  return words;
}

const char* const kEnglish =
    "the of and to in is that it for you was with on as have be at this are not but from or by "
    "one had all they we can her there what so out if about who get which when make can like time "
    "just him know take people into year your good some could them see other than then now look only "
    "come its over think also back after use two how our work first well way even want because any "
    "these give day most us mail node point hub net zone echo area message reply sysop bbs modem "
    "packet tosser mailer binkd fidonet netmail echomail nodelist update weekly segment file request "
    "session outbound inbound problem question answer thanks hello regards anyone know help please "
    "tried config setting working again still yesterday today tomorrow morning evening night week "
    "month software version release linux dos windows system computer disk drive memory board card "
    "port serial line phone call number link uplink downlink feed route routing crash hold direct "
    "poll schedule event script batch editor reader golded msged husky hpt crashmail squish jam base "
    "index header kludge origin tearline address domain point region host coordinator moderator rules "
    "topic offtopic discussion opinion agree disagree think believe maybe probably certainly really "
    "quite very much many more less little big small new old long short high low right left wrong "
    "true false old-timer newbie friend neighbour family weather summer winter spring autumn city "
    "country river mountain forest garden house street school university student teacher doctor";

const char* const kRussian =
    "привет всем как дела сегодня завтра вчера почта узел поинт хаб сеть зона эха сообщение ответ "
    "сисоп станция модем пакет тоссер мейлер нодлист файл запрос сессия проблема вопрос спасибо "
    "здравствуйте помогите пожалуйста пробовал настройка работает опять утром вечером ночью неделя "
    "месяц программа версия система компьютер диск память плата порт линия телефон звонок номер "
    "линк аплинк маршрут расписание редактор база индекс заголовок адрес регион координатор модератор "
    "правила тема обсуждение мнение согласен думаю наверное конечно очень много больше меньше новый "
    "старый длинный короткий друг сосед погода лето зима весна осень город река лес сад дом улица";

const char* const kEuropean =
    "café naïve résumé über schön grüße straße mädchen français garçon señor año élève déjà "
    "fenêtre hôtel crème brûlée";

// Spam vocabulary: none of these occurs in the ham vocabularies above, so
// a phrase built around one of them cannot turn up in ham by accident (and
// the generator checks it anyway).
const char* const kSpamStems[] = {
    "CHEAP VIAGRA", "BUY CIALIS", "DISCOUNT PHARMACY", "REPLICA WATCHES", "CASINO BONUS",
    "MAKE MONEY FAST", "WORK FROM HOME", "LOSE WEIGHT", "HOT SINGLES", "FREE CREDIT REPORT",
    "NIGERIAN PRINCE", "WIRE TRANSFER FEE", "LOTTERY WINNER", "MORTGAGE REFINANCE", "PENNY STOCK",
    "ONLINE CASINO", "BITCOIN DOUBLER", "CRYPTO AIRDROP", "ROLEX REPLICA", "DIET PILLS",
    "ENLARGEMENT PILLS", "UNSECURED LOAN", "DEBT CONSOLIDATION", "CLICK HERE TO", "ACT NOW AND",
    "LIMITED OFFER", "RISK FREE TRIAL", "EXCLUSIVE DEAL", "PRIZE CLAIM", "INHERITANCE FUND",
    "BULK EMAIL", "MILLION ADDRESSES", "SEO RANKING", "PAYDAY LOAN", "FOREX SIGNALS",
    "BINARY OPTIONS", "MIRACLE CURE", "ANTI AGING", "HERBAL VIAGRA", "XANAX WITHOUT",
    "VALIUM ONLINE", "TRAMADOL NO", "OXYCONTIN FOR", "PHENTERMINE DIET", "GENERIC LEVITRA",
    "CASH ADVANCE", "SPORTS BETTING", "POKER ROOM", "SLOT MACHINES", "WEBCAM GIRLS",
};
const char* const kSpamTails[] = {
    "NOW", "ONLINE", "TODAY", "NO PRESCRIPTION", "OVERNIGHT SHIPPING", "BEST PRICES", "100% FREE",
    "GUARANTEED", "SAVE 80%", "WITHOUT CREDIT CHECK", "FOR EVERYONE", "LIMITED TIME", "ORDER NOW",
    "SECRET REVEALED", "DOCTORS HATE THIS", "$$$", "!!!", "WIN BIG", "INSTANT APPROVAL",
    "NO QUESTIONS ASKED", "DISCREET PACKAGING", "WORLDWIDE DELIVERY", "VISIT OUR SITE",
    "HTTP://SPAM.EXAMPLE", "CALL 1-800-555", "UNSUBSCRIBE BELOW", "AMAZING RESULTS",
};
const char* const kSpamStemsNational[] = {
    "ЗАРАБОТОК В ИНТЕРНЕТЕ", "ДЕШЁВЫЕ КРЕДИТЫ", "КАЗИНО ОНЛАЙН", "ВИАГРА БЕЗ РЕЦЕПТА",
    "РАССЫЛКА ПО БАЗАМ", "ПОХУДЕНИЕ ЗА НЕДЕЛЮ", "ЭКСКЛЮЗИВНОЕ ПРЕДЛОЖЕНИЕ", "БЫСТРЫЕ ДЕНЬГИ",
    "SOLDES ÉNORMES", "GÉNÉRIQUE PAS CHER", "GRÜNE PILLEN", "ABNEHMEN MIT ÖL",
};
const char* const kSpamTailsNational[] = {
    "СЕЙЧАС", "БЕСПЛАТНО", "БЕЗ ВЛОЖЕНИЙ", "ГАРАНТИЯ", "ЗВОНИТЕ", "SEHR GÜNSTIG", "SOFORT",
};

const char* const kFirstNames[] = {
    "John", "Mike", "Alex", "Sergey", "Andrew", "Vladimir", "Peter", "Dmitry", "Igor", "Tom",
    "Bjorn", "Jan", "Kees", "Ward", "Nick", "Paul", "Oleg", "Roman", "Yuri", "Frank", "Janis",
    "Michiel", "Wilfred", "Carol", "Janet", "Ruth", "Anna", "Maria", "Olga", "Irina"};
const char* const kLastNames[] = {
    "Smith", "Johnson", "Ivanov", "Petrov", "Sidorov", "de Boer", "van Dijk", "Jensen", "Mueller",
    "Schmidt", "Kuznetsov", "Popov", "Brown", "Wilson", "Taylor", "Anderson", "Thomas", "Moore",
    "Martin", "Lee", "Walker", "Hall", "Allen", "Young", "King", "Wright", "Scott", "Green"};
const char* const kAreas[] = {
    "FIDONEWS", "FIDO.SYSOP", "NET_DEV", "FTSC_PUBLIC", "LINUX", "BBS_ADS", "FN_SYSOP", "MBSE",
    "HUSKY", "BINKD", "ENGLISH_TUTOR", "WEATHER", "GOLDED", "ECHOLIST", "FIDOTEST", "RU.FIDONET",
    "SU.GENERAL", "RU.LINUX", "R50.SYSOP", "SU.HARDW.PC", "DE.GENERAL", "FR.FIDONET"};
const char* const kBbs[] = {
    "The Lost Nexus BBS", "Black Flag", "Castle Rock", "Outpost", "Night Owl", "Ice Station",
    "Deep Space Nine", "Time Warp", "The Quantum Wormhole", "Oldschool", "Cyberia", "Sysop Haven"};
const char* const kSubjects[] = {
    "Re: binkd problem", "nodelist update", "Re: tosser config", "Hello all", "Re: weather",
    "question about routing", "Re: Re: offtopic", "new version", "Re: echo rules", "help please",
    "Re: point setup", "weekly stats", "Re: modem", "Re: Linux", "file request", "Re: Hello"};
const char* const kPids[] = {
    "GoldED+/LNX 1.1.5-b20180707", "GoldED+/W32-MSVC 1.1.5", "Msged/LNX 6.3", "hpt/lnx 1.9.0",
    "CrashMail II/Linux 1.7", "SBBSecho 3.11-Linux", "Mystic BBS 1.12", "timEd/386 1.10"};

struct Rules {
  js::Configuration config;  // the rule tables, as JUNKSIFT reads them
  std::vector<std::string> phrases;           // KILLTEXT phrases as written
  std::vector<std::optional<std::string>> planted;  // each phrase in the mail, if it can be
  std::vector<std::string> spam_from, spam_to, spam_subject;  // as written
};

std::string ScopeWord(js::RuleScope scope) {
  return scope == js::kScopeNetmail ? "N" : scope == js::kScopeEchomail ? "E" : "ALL";
}

js::RuleScope RandomScope(Random& rng) {
  size_t r = rng.Below(10);
  return r == 0 ? js::kScopeNetmail : r == 1 ? js::kScopeEchomail : js::kScopeBoth;
}

bool IsCyrillic(std::string_view utf8) { return static_cast<unsigned char>(utf8[0]) == 0xD0; }

Rules MakeRules(Random& rng, const MailSet& set) {
  Rules rules;
  std::set<std::string> seen;
  std::vector<std::string> stems, tails, stems_nat, tails_nat, tails_cyrillic, tails_latin;
  for (const char* s : kSpamStems) stems.push_back(s);
  for (const char* s : kSpamTails) tails.push_back(s);
  // In the configuration: DOS code pages, or (naming a set) UTF-8.
  for (const char* s : kSpamStemsNational) stems_nat.push_back(set.named() ? s : ToDos(s));
  for (const char* s : kSpamTailsNational) {
    tails_nat.push_back(set.named() ? s : ToDos(s));
    (IsCyrillic(s) ? tails_cyrillic : tails_latin).push_back(s);
  }
  while (rules.phrases.size() < kCorpusPhrases) {
    bool national = rng.Percent(12);
    std::string phrase = national ? rng.Pick(stems_nat) : rng.Pick(stems);
    const std::vector<std::string>& own_tails =
        !set.named() ? tails_nat : IsCyrillic(phrase) ? tails_cyrillic : tails_latin;
    size_t extra = rng.Below(4);
    for (size_t i = 0; i < extra; ++i) {
      phrase += ' ';
      phrase += national && rng.Percent(70) ? rng.Pick(own_tails) : rng.Pick(tails);
    }
    if (phrase.size() < 8 || phrase.size() > 60) continue;
    if (!seen.insert(set.Upper(phrase)).second) continue;
    js::RuleScope scope = RandomScope(rng);
    rules.phrases.push_back(phrase);
    rules.planted.push_back(set.named() ? set.Write(phrase) : phrase);
    rules.config.kill_text.push_back({scope, js::UpCaseText(phrase)});
  }
  for (size_t i = 0; i < 50; ++i) {
    std::string n = std::string(rng.Pick(stems)) + " " + std::to_string(i);
    std::string from = "Promo " + n.substr(0, 20) + " Team";
    std::string to = "Dear Winner " + std::to_string(100 + i);
    std::string subject = "You have won " + std::to_string(1000 + 37 * i) + " dollars";
    rules.spam_from.push_back(from);
    rules.spam_to.push_back(to);
    rules.spam_subject.push_back(subject);
    rules.config.kill_from.push_back({RandomScope(rng), js::UpCaseText(from)});
    rules.config.kill_to.push_back({RandomScope(rng), js::UpCaseText(to)});
    rules.config.kill_subject.push_back({RandomScope(rng), js::UpCaseText(subject)});
  }
  return rules;
}

void WriteConfig(const Rules& rules, const MailSet& set, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "% Benchmark configuration: 1000 KILLTEXT phrases, 50 KILLFROM, KILLTO, KILLSUBJECT\r\n";
  out << "ADDRESS 2:5020/9999\r\n";
  if (set.named()) out << "CONFIGCHARSET UTF-8\r\nCHARSET " << set.Name() << "\r\n";
  auto line = [&](const char* keyword, js::RuleScope scope, const std::string& text) {
    out << keyword << ' ' << ScopeWord(scope) << ' ' << text << "\r\n";
  };
  for (size_t i = 0; i < rules.spam_from.size(); ++i) {
    line("KILLFROM", rules.config.kill_from[i].scope, rules.spam_from[i]);
    line("KILLTO", rules.config.kill_to[i].scope, rules.spam_to[i]);
    line("KILLSUBJECT", rules.config.kill_subject[i].scope, rules.spam_subject[i]);
  }
  for (size_t i = 0; i < rules.phrases.size(); ++i) {
    line("KILLTEXT", rules.config.kill_text[i].scope, rules.phrases[i]);
  }
}

// The rules of every other kind (--every-kind).  Their nets lie outside
// those of the ham (450 to 5099), so only planted messages meet them.
const char* const kAreaKillArea = "BBS_ADS";
const char* const kAreaKillName = "Board Advertiser";
const char* const kKludgeKills[] = {"PID: SpamMaster 2.0", "PID: BulkPoster 1.1",
                                    "PID: NetBlaster 3"};
const char* const kKludgeKillScopes[] = {"B", "E", "N"};
const char* const kKeepFromName = "Friendly Sysop";
const char* const kRobotName = "AreaFix";  // a protected sender
constexpr unsigned kKillNetEcho = 9001, kKillNetNetmail = 9002, kKeepNet = 9003, kKillToNet = 9004,
                   kKillPointNet = 9005;

void WriteEveryKindRules(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << "AREAKILL " << kAreaKillArea << ' ' << kAreaKillName << "\r\n";
  for (size_t i = 0; i < std::size(kKludgeKills); ++i)
    out << "KILLKLUDGE " << kKludgeKillScopes[i] << ' ' << kKludgeKills[i] << "\r\n";
  out << "KILLADDR E 2:" << kKillNetEcho << "/*\r\n";
  out << "KILLADDR N 2:" << kKillNetNetmail << "/*\r\n";
  out << "KILLADDR B 2:" << kKillPointNet << "/1.*\r\n";
  out << "KILLADDR B 2:" << kKeepNet << "/5\r\n";  // kept all the same by KEEPADDR
  out << "KILLTOADDR N 1:" << kKillToNet << "/*\r\n";
  out << "KILLTOADDR N 2:" << kKillToNet << "/1\r\n";
  out << "KEEPFROM " << kKeepFromName << "\r\n";
  out << "KEEPADDR 2:" << kKeepNet << "/*\r\n";
  out << "KEEPAREA LOCAL.*\r\n";
}

// The planted messages of the other kinds.
enum class Extra {
  kNone,
  kAreaKill,
  kKludgeKill,
  kKillAddrEcho,
  kKillAddrNetmail,
  kKillAddrPoint,
  kKillToAddr,
  kNoIntl,
  kKeepFrom,
  kKeepAddr,
  kKeepArea,
  kRobot,
  kCount
};

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

struct Address {
  unsigned zone, net, node, point;
};

std::string AddressText(const Address& a, bool with_point = true) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (with_point && a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

std::string Hex8(uint64_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v & 0xFFFFFFFFu));
  return buf;
}

class Generator {
 public:
  // config: the rules as the program reads them from the written file.
  Generator(uint64_t seed, const Rules& rules, const MailSet& set, const js::Configuration& config,
            bool every_kind)
      : rng_(seed), rules_(rules), every_kind_(every_kind) {
    english_ = Words(kEnglish);
    russian_ = Words(kRussian, &set);
    european_ = Words(kEuropean, &set);
    if (european_.empty()) european_ = english_;  // a Cyrillic set
    if (set.named()) chrs_ = "\x01" "CHRS: " + set.Name() + (set.Name() == "UTF-8" ? " 4\r" : " 2\r");
    kill_rules_.Build(config);
    message_rules_.Build(config, &kill_rules_);
  }

  // One packet of n messages; counts what it wrote.
  std::string Packet(size_t n, const Address& from, const Address& to) {
    std::string p;
    Put16(p, from.node); Put16(p, to.node);
    Put16(p, 2026); Put16(p, 11); Put16(p, 16); Put16(p, 14); Put16(p, 5); Put16(p, 9);
    Put16(p, 0); Put16(p, 2);
    Put16(p, from.net); Put16(p, to.net);
    p += '\xFE'; p += '\x01';
    p.append(8, '\0');
    Put16(p, from.zone); Put16(p, to.zone);
    Put16(p, 0);
    Put16(p, 0x0100);  // capability word, byte-swapped
    p += '\0'; p += '\x05';
    Put16(p, 0x0001);  // capability word: Type 2+
    Put16(p, from.zone); Put16(p, to.zone);
    Put16(p, from.point); Put16(p, to.point);
    p.append(4, '\0');
    for (size_t i = 0; i < n; ++i) p += Message(from, to);
    p += '\0'; p += '\0';
    return p;
  }

  size_t messages = 0, spam = 0;

 private:
  std::string Name() {
    // One draw per statement: the order of draws must not depend on the
    // compiler's order of evaluation.
    std::string name = kFirstNames[rng_.Below(std::size(kFirstNames))];
    name += ' ';
    name += kLastNames[rng_.Below(std::size(kLastNames))];
    return name;
  }

  // Body text of about size bytes in the message's language.
  std::string Body(size_t size, int language) {
    std::string body, line;
    const std::vector<std::string>& main = language == 1 ? russian_ : english_;
    std::string quote;
    while (body.size() < size) {
      if (line.empty() && rng_.Percent(15)) {
        quote = rng_.Percent(50) ? " JD> " : " > ";
        line = quote;
      }
      const std::string& w = language == 2 && rng_.Percent(20) ? rng_.Pick(european_)
                             : language == 0 && rng_.Percent(3) ? rng_.Pick(russian_)
                                                                : rng_.Pick(main);
      if (line.size() + w.size() + 1 > 72) {
        char end = rng_.Percent(30) ? '.' : rng_.Percent(10) ? ',' : '\0';
        if (end != '\0') line += end;
        body += line + "\r";
        line.clear();
        if (rng_.Percent(12)) body += "\r";
        continue;
      }
      if (!line.empty() && line != quote) line += ' ';
      line += w;
    }
    if (!line.empty()) body += line + "\r";
    return body;
  }

  // Inserts text at a line start inside body.
  void Plant(std::string& body, const std::string& text) {
    size_t at = 0;
    for (size_t tries = rng_.Below(8); tries > 0; --tries) {
      size_t cr = body.find('\r', at);
      if (cr == std::string::npos) break;
      at = cr + 1;
    }
    std::string variant = text;
    if (rng_.Percent(50)) {
      for (char& c : variant) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
    }
    body.insert(at, variant + "\r");
  }

  // Plants a KILLTEXT phrase admitted for this kind of message.
  void PlantPhrase(std::string& body, bool echo) {
    for (;;) {
      size_t k = rng_.Below(rules_.phrases.size());
      js::RuleScope s = rules_.config.kill_text[k].scope;
      if (rules_.planted[k] &&
          (s == js::kScopeBoth || s == (echo ? js::kScopeEchomail : js::kScopeNetmail))) {
        Plant(body, *rules_.planted[k]);
        return;
      }
    }
  }

  std::string Message(const Address& pkt_from, const Address& pkt_to) {
    for (int attempt = 0;; ++attempt) {
      if (attempt == 50) {
        std::fprintf(stderr, "make_corpus: ham keeps matching a rule; vocabularies overlap\n");
        std::exit(2);
      }
      bool planted = false;
      js::PackedMessage m;
      std::string bytes = Compose(pkt_from, pkt_to, &m, &planted);
      const js::MatchResult r = kill_rules_.Test(m);
      const js::MessageDecision d = message_rules_.Decide(m, r, js::PacketZones{2, 2});
      // Ham that hit a rule by accident: write it again.
      if ((r.any() || d.address.any()) && !planted) continue;
      ++messages;
      if (d.remove && (r.kludge || !js::IsProtectedSender(m.from_name))) ++spam;
      return bytes;
    }
  }

  std::string Compose(const Address& pkt_from, const Address& pkt_to, js::PackedMessage* m,
                      bool* planted) {
    Extra extra = Extra::kNone;
    if (every_kind_ && rng_.Percent(4))
      extra = static_cast<Extra>(1 + rng_.Below(static_cast<size_t>(Extra::kCount) - 1));
    bool echo = rng_.Percent(85);
    if (extra == Extra::kAreaKill || extra == Extra::kKillAddrEcho || extra == Extra::kKeepArea)
      echo = true;
    if (extra == Extra::kKillAddrNetmail || extra == Extra::kKillToAddr || extra == Extra::kNoIntl)
      echo = false;
    const size_t area_index = rng_.Below(std::size(kAreas));
    std::string area = kAreas[area_index];
    if (extra == Extra::kAreaKill) area = kAreaKillArea;
    if (extra == Extra::kKeepArea) area = "LOCAL.SPAMTEST";
    int language = 0;
    if (area.rfind("RU.", 0) == 0 || area.rfind("SU.", 0) == 0 || area.rfind("R50", 0) == 0) language = 1;
    else if (area.rfind("DE.", 0) == 0 || area.rfind("FR.", 0) == 0) language = 2;
    if (!echo) language = static_cast<int>(rng_.Below(3));

    Address orig{2, static_cast<unsigned>(rng_.Between(450, 5099)),
                 static_cast<unsigned>(rng_.Between(1, 999)),
                 rng_.Percent(30) ? static_cast<unsigned>(rng_.Between(1, 30)) : 0u};
    Address dest{rng_.Percent(70) ? 2u : 1u, static_cast<unsigned>(rng_.Between(100, 5099)),
                 static_cast<unsigned>(rng_.Between(1, 999)),
                 rng_.Percent(20) ? static_cast<unsigned>(rng_.Between(1, 30)) : 0u};
    switch (extra) {
      case Extra::kKillAddrEcho:
        orig = {2, kKillNetEcho, orig.node, orig.point};
        break;
      case Extra::kKillAddrNetmail:
      case Extra::kNoIntl:
        orig = {2, kKillNetNetmail, orig.node, orig.point};
        break;
      case Extra::kKillAddrPoint:
        orig = {2, kKillPointNet, 1, 1 + orig.node % 30};
        break;
      case Extra::kKeepAddr:
        orig = {2, kKeepNet, 1 + orig.node % 9, orig.point};
        break;
      case Extra::kKillToAddr:
        dest = orig.node % 2 ? Address{1, kKillToNet, dest.node, 0} : Address{2, kKillToNet, 1, 0};
        break;
      default:
        break;
    }

    m->from_name = Name();
    m->to_name = echo && rng_.Percent(40) ? "All" : Name();
    m->subject = kSubjects[rng_.Below(std::size(kSubjects))];
    if (extra == Extra::kAreaKill) m->from_name = kAreaKillName;
    if (extra == Extra::kKeepFrom) m->from_name = kKeepFromName;
    if (extra == Extra::kRobot) m->from_name = kRobotName;

    // Size: most 1-3 KB, some 0.1-1 KB, a few 3-8 KB.
    size_t r = rng_.Below(100);
    size_t size = r < 75 ? rng_.Between(1000, 3000) : r < 90 ? rng_.Between(100, 1000)
                                                               : rng_.Between(3000, 8000);

    std::string text;
    const uint64_t id = rng_.Next();
    if (echo) {
      text += "AREA:" + area + "\r";
      text += "\x01MSGID: " + AddressText(orig) + " " + Hex8(id) + "\r";
      if (rng_.Percent(50)) text += "\x01REPLY: " + AddressText(dest) + " " + Hex8(id >> 32) + "\r";
    } else {
      if (extra != Extra::kNoIntl)
        text += "\x01INTL " + AddressText(dest, false) + " " + AddressText(orig, false) + "\r";
      if (dest.point != 0) text += "\x01TOPT " + std::to_string(dest.point) + "\r";
      if (orig.point != 0) text += "\x01FMPT " + std::to_string(orig.point) + "\r";
      text += "\x01MSGID: " + AddressText(orig) + " " + Hex8(id) + "\r";
    }
    text += "\x01PID: " + std::string(kPids[rng_.Below(std::size(kPids))]) + "\r";
    if (extra == Extra::kKludgeKill || (extra == Extra::kRobot && rng_.Percent(50))) {
      // A KILLKLUDGE rule admitted for this kind of message.
      for (;;) {
        const size_t k = rng_.Below(std::size(kKludgeKills));
        const char scope = kKludgeKillScopes[k][0];
        if (scope == 'B' || scope == (echo ? 'E' : 'N')) {
          text += "\x01" + std::string(kKludgeKills[k]) + "\r";
          break;
        }
      }
    }
    if (!chrs_.empty()) {
      if (language != 0) text += chrs_;
    } else if (language == 1) {
      text += "\x01" "CHRS: CP866 2\r";
    } else if (language == 2) {
      text += "\x01" "CHRS: CP437 2\r";
    }
    text += "\x01TZUTC: 0100\r";

    std::string body = Body(size > text.size() + 200 ? size - text.size() - 200 : 60, language);
    *planted = rng_.Percent(6);
    if (extra != Extra::kNone) {
      // Allow rules and robots meet spam; the other kinds are spam alone or
      // with a phrase as well.
      const bool keeps = extra == Extra::kKeepFrom || extra == Extra::kKeepAddr ||
                         extra == Extra::kKeepArea || extra == Extra::kRobot;
      if (keeps || rng_.Percent(30)) PlantPhrase(body, echo);
      *planted = true;
    } else if (*planted) {
      size_t kind = rng_.Below(100);
      if (kind < 70) {
        PlantPhrase(body, echo);
      } else {
        const js::RuleScope admitted = echo ? js::kScopeEchomail : js::kScopeNetmail;
        auto pick = [&](const std::vector<js::TextRule>& table) {
          for (;;) {
            size_t k = rng_.Below(table.size());
            if (table[k].scope == js::kScopeBoth || table[k].scope == admitted) return k;
          }
        };
        if (kind < 80) {
          m->from_name = rules_.spam_from[pick(rules_.config.kill_from)];
        } else if (kind < 90) {
          m->to_name = rules_.spam_to[pick(rules_.config.kill_to)];
        } else {
          for (;;) {
            size_t k = rng_.Below(rules_.spam_subject.size());
            js::RuleScope s = rules_.config.kill_subject[k].scope;
            if (s == js::kScopeBoth || s == admitted) {
              m->subject = rules_.spam_subject[k];
              break;
            }
          }
        }
      }
    }
    text += body;
    text += "\r--- " + std::string(kPids[rng_.Below(std::size(kPids))]) + "\r";
    if (echo) {
      text += " * Origin: " + std::string(kBbs[rng_.Below(std::size(kBbs))]) + " (" + AddressText(orig) + ")\r";
      std::string seen = "SEEN-BY:";
      for (size_t i = 0, n = rng_.Between(8, 40); i < n; ++i) {
        std::string entry(" ");
        entry.append(std::to_string(rng_.Between(450, 5099))).append("/");
        entry.append(std::to_string(rng_.Between(1, 999)));
        if (seen.size() + entry.size() > 78) {
          text += seen + "\r";
          seen = "SEEN-BY:";
        }
        seen += entry;
      }
      text += seen + "\r";
      text.append("\x01PATH: ").append(std::to_string(orig.net)).append("/");
      text.append(std::to_string(orig.node)).append(" ").append(std::to_string(pkt_from.net));
      text.append("/").append(std::to_string(pkt_from.node)).append("\r");
    } else {
      text += "\x01Via " + AddressText(pkt_from) + " @20261116.140509 binkd\r";
    }
    m->text = text;
    m->text += '\0';

    // The head as a run reads it: a netmail's origin may come from it.
    m->header.type = 2;
    m->header.orig_node = static_cast<uint16_t>(orig.node);
    m->header.dest_node = static_cast<uint16_t>(dest.node);
    m->header.orig_net = static_cast<uint16_t>(orig.net);
    m->header.dest_net = static_cast<uint16_t>(dest.net);
    m->header.attribute = echo ? 0 : 0x0001;
    std::string out;
    Put16(out, 2);
    Put16(out, orig.node); Put16(out, dest.node);
    Put16(out, orig.net); Put16(out, dest.net);
    Put16(out, echo ? 0 : 0x0001);  // private netmail
    Put16(out, 0);
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[21];
    const size_t day = rng_.Between(1, 28), month = rng_.Below(12), year = rng_.Between(0, 26);
    const size_t hour = rng_.Below(24), minute = rng_.Below(60), second = rng_.Below(60);
    std::snprintf(date, sizeof date, "%02zu %s %02zu  %02zu:%02zu:%02zu", day, kMonths[month], year,
                  hour, minute, second);
    out.append(date, 20);  // 19 characters and the zero byte
    out += m->to_name + '\0';
    out += m->from_name + '\0';
    out += m->subject + '\0';
    out += m->text;  // ends with its zero byte
    (void)pkt_to;
    return out;
  }

  Random rng_;
  const Rules& rules_;
  bool every_kind_;
  js::KillRules kill_rules_;
  js::MessageRules message_rules_;
  std::string chrs_;  // the CHRS kludge of every non-English text, naming --charset
  std::vector<std::string> english_, russian_, european_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_corpus OUT_DIR [--mb N] [--seed N] [--charset SET] [--every-kind]\n");
    return 2;
  }
  const std::string out_dir = argv[1];
  uint64_t megabytes = 200, seed = 1;
  MailSet set;
  bool every_kind = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--every-kind") {
      every_kind = true;
      continue;
    }
    if (i + 1 == argc) break;
    const char* value = argv[++i];
    if (option == "--mb") {
      megabytes = std::strtoull(value, nullptr, 10);
    } else if (option == "--seed") {
      seed = std::strtoull(value, nullptr, 10);
    } else if (option == "--charset") {
      std::optional<js::Charset> named = js::CharsetByName(value);
      if (!named || !js::CharsetCodec::Load(*named)) {
        std::fprintf(stderr, "make_corpus: unknown character set %s\n", value);
        return 2;
      }
      set = MailSet(*named);
    }
  }
  std::filesystem::create_directories(out_dir + "/packets");

  Random rule_rng(seed * 7919 + 1);
  const Rules rules = MakeRules(rule_rng, set);
  WriteConfig(rules, set, out_dir + "/JUNKSIFT.CFG");
  if (every_kind) WriteEveryKindRules(out_dir + "/JUNKSIFT.CFG");
  {
    // For grep: the phrases as they stand in the mail.
    std::ofstream phrases(out_dir + "/phrases.txt", std::ios::binary);
    for (const std::optional<std::string>& p : rules.planted) {
      if (p) phrases << *p << '\n';
    }
  }
  js::Configuration config;
  js::BeginConfiguration({}, &config);
  {
    std::ifstream in(out_dir + "/JUNKSIFT.CFG", std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      js::ApplyConfigurationLine(line, out_dir, &config, number);
    }
  }

  Generator gen(seed, rules, set, config, every_kind);
  Random pkt_rng(seed * 104729 + 3);
  const uint64_t target = megabytes << 20;
  uint64_t written = 0;
  for (unsigned index = 0; written < target; ++index) {
    size_t r = pkt_rng.Below(100);
    size_t n = r < 70 ? pkt_rng.Between(20, 120) : r < 95 ? pkt_rng.Between(120, 250)
                                                          : pkt_rng.Between(250, 400);
    Address from{2, static_cast<unsigned>(pkt_rng.Between(450, 5099)),
                 static_cast<unsigned>(pkt_rng.Between(1, 999)), 0};
    Address to{2, 5020, 9999, 0};
    std::string packet = gen.Packet(n, from, to);
    char name[32];
    std::snprintf(name, sizeof name, "/packets/%08x.pkt", 0x1000000u + index * 0x3u);
    std::ofstream(out_dir + name, std::ios::binary).write(packet.data(),
                                                          static_cast<std::streamsize>(packet.size()));
    written += packet.size();
  }
  std::ofstream expected(out_dir + "/expected.txt", std::ios::binary);
  expected << "messages " << gen.messages << "\nspam " << gen.spam << "\nbytes " << written << "\n";
  std::printf("%llu bytes, %zu messages, %zu spam\n", static_cast<unsigned long long>(written),
              gen.messages, gen.spam);
  return 0;
}
