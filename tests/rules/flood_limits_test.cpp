// The flood rules: which message of a sequence FLOODLIMIT and CROSSPOST
// remove, given what earlier runs saw, with the log line that says why;
// and the arguments and area masks they are written with.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "rules/flood_limits.h"

namespace js {
namespace {

// Earlier runs' evidence; with `stores_this_run` it also takes this run's
// messages as they are decided, as a store committing batches mid-run does.
class FakeHistory : public FloodHistory {
 public:
  // The window length is ignored, so everything seeded counts as recent. Indexing the map creates
  // a zero entry for an unknown pair, which reads as "nothing posted yet".
  int64_t FromOrigin(std::string_view origin, std::string_view area, int64_t) override {
    return counts[{std::string(origin), std::string(area)}];
  }
  // The list is returned by value, so a Store call made later can't change what the caller already
  // holds.
  std::vector<std::string> AreasOfText(uint64_t fingerprint, int64_t) override {
    return areas[fingerprint];
  }
  // The count rises for every message, but an area is listed once per text however often the text
  // is posted there. A message without a fingerprint adds to the count only.
  void Store(const std::string& origin, const std::string& area, std::optional<uint64_t> text) {
    ++counts[{origin, area}];
    if (!text) return;
    std::vector<std::string>& seen = areas[*text];
    if (std::find(seen.begin(), seen.end(), area) == seen.end()) seen.push_back(area);
  }

  std::map<std::pair<std::string, std::string>, int64_t> counts;
  // Areas stay in the order they were first seen, because a cross-post's ordinal depends on that
  // order.
  std::map<uint64_t, std::vector<std::string>> areas;
  bool stores_this_run = false;
};

// The text is a fingerprint, not the message body. It may be left out where only FLOODLIMIT is
// under test.
struct Message {
  Message(std::string o, std::string a, std::optional<uint64_t> t = std::nullopt)
      : origin(std::move(o)), area(std::move(a)), text(t) {}
  std::string origin;
  std::string area;
  std::optional<uint64_t> text;
};

// The log line of each message's removal, "" for a message kept.
std::vector<std::string> Decide(FloodDecisions& decisions, FakeHistory& history,
                                const std::vector<Message>& messages) {
  std::vector<std::string> logs;
  for (const Message& m : messages) {
    // The decision comes before the store, so the history never yet holds the message being
    // decided. Removed messages are stored as well, just as kept ones are.
    const std::optional<FloodRemoval> removal = decisions.Decide(history, m.origin, m.area, m.text);
    logs.push_back(removal ? removal->log : "");
    if (history.stores_this_run) history.Store(m.origin, m.area, m.text);
  }
  return logs;
}

// EXPECT_TRUE doesn't stop the test, so value_or avoids reading an empty optional after a failed
// parse.
FloodLimit Flood(std::string_view arguments) {
  std::optional<FloodLimit> flood = ParseFloodLimit(arguments);
  EXPECT_TRUE(flood.has_value()) << arguments;
  return flood.value_or(FloodLimit{});
}

const std::string kA = "2:5020/1234.5", kB = "2:5020/99";

// The limit is the number still kept: with "3 1" the fourth message is the first removed. Earlier
// runs add to the same count, so 35 stored messages make the next one number 36.
TEST(FloodLimit, RemovesBeyondTheLimitCountingEarlierRunsAndThisOne) {
  const struct {
    const char* name;
    std::vector<std::string> rules;
    int64_t earlier_a_spam;  // from kA into RU.SPAM in earlier runs
    std::vector<Message> messages;
    std::vector<std::string> logs;
  } cases[] = {
      {"this run alone",
       {"3 1"},
       0,
       {{kA, "RU.SPAM"}, {kA, "RU.SPAM"}, {kA, "RU.SPAM"}, {kA, "RU.SPAM"}, {kA, "RU.SPAM"}},
       {"", "", "", "FLOODLIMIT 3/1h: 2:5020/1234.5 posted 4 in RU.SPAM",
        "FLOODLIMIT 3/1h: 2:5020/1234.5 posted 5 in RU.SPAM"}},
      {"earlier runs count",
       {"20 1"},
       35,
       {{kA, "RU.SPAM"}, {kA, "RU.SPAM"}},
       {"FLOODLIMIT 20/1h: 2:5020/1234.5 posted 36 in RU.SPAM",
        "FLOODLIMIT 20/1h: 2:5020/1234.5 posted 37 in RU.SPAM"}},
      {"each origin and area on its own",
       {"1 24"},
       0,
       {{kA, "RU.SPAM"}, {kB, "RU.SPAM"}, {kA, "RU.TALK"}, {kA, "RU.SPAM"}},
       {"", "", "", "FLOODLIMIT 1/24h: 2:5020/1234.5 posted 2 in RU.SPAM"}},
      {"a mask limits the line to its areas",
       {"1 1 ru.*"},
       0,
       {{kA, "SU.TALK"}, {kA, "SU.TALK"}, {kA, "RU.SPAM"}, {kA, "RU.SPAM"}},
       {"", "", "", "FLOODLIMIT 1/1h: 2:5020/1234.5 posted 2 in RU.SPAM"}},
      {"the tighter of two lines",
       {"10 24", "2 1 RU.*"},
       0,
       {{kA, "RU.SPAM"}, {kA, "RU.SPAM"}, {kA, "RU.SPAM"}, {kA, "SU.TALK"}},
       {"", "", "FLOODLIMIT 2/1h: 2:5020/1234.5 posted 3 in RU.SPAM", ""}},
      {"netmail is never a flood", {"1 1"}, 5, {{kA, ""}, {kA, ""}}, {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both modes must give the same logs. When the store takes this run's messages too, the fourth
    // finds three in the history and three counted in this run, and must still be reported as 4,
    // not 7.
    for (bool stores_this_run : {false, true}) {
      std::vector<FloodLimit> floods;
      for (const std::string& rule : c.rules) floods.push_back(Flood(rule));
      // New decisions and a new history for each pass keep counts from leaking between modes. The
      // nullopt leaves CROSSPOST out.
      FloodDecisions decisions(floods, std::nullopt);
      FakeHistory history;
      history.counts[{kA, "RU.SPAM"}] = c.earlier_a_spam;
      history.stores_this_run = stores_this_run;
      EXPECT_EQ(Decide(decisions, history, c.messages), c.logs) << stores_this_run;
    }
  }
}

// Areas are numbered per text across all origins. A, B and C are the first three for text 7, so C
// is removed, a repeat in A is kept, and D is the fourth because the removed C still counts. Text
// 8 starts its own numbering.
TEST(CrossPost, RemovesFromTheAreaBeyondTheLimitOn) {
  const std::string r1 = "2:5020/1", r2 = "2:5020/2";
  const struct {
    const char* name;
    // With B and C stored and a limit of 2, A becomes the third area, while further posts to B or
    // C are still kept.
    std::vector<std::string> earlier_areas;  // of text 7
    std::vector<Message> messages;
    std::vector<std::string> logs;
  } cases[] = {
      {"this run alone",
       {},
       {{r1, "A", 7}, {r1, "B", 7}, {r2, "C", 7}, {r1, "A", 7}, {r1, "D", 7}, {r1, "C", 8}},
       {"", "", "CROSSPOST 2/24h: 2:5020/2 posted the same text in 3 areas, C the 3rd", "",
        "CROSSPOST 2/24h: 2:5020/1 posted the same text in 4 areas, D the 4th", ""}},
      {"areas of earlier runs come first",
       {"B", "C"},
       {{r1, "A", 7}, {r1, "C", 7}, {r1, "B", 7}},
       {"CROSSPOST 2/24h: 2:5020/1 posted the same text in 3 areas, A the 3rd", "", ""}},
      {"a message without text is never a cross-post", {"B", "C"}, {{r1, "A", std::nullopt}}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool stores_this_run : {false, true}) {
      FloodDecisions decisions({}, ParseCrossPostLimit("2 24"));
      FakeHistory history;
      history.areas[7] = c.earlier_areas;
      history.stores_this_run = stores_this_run;
      EXPECT_EQ(Decide(decisions, history, c.messages), c.logs) << stores_this_run;
    }
  }
}

// The longest window, 48 hours, comes from the line for X.*, which matches none of the messages
// below. A history must reach back that far for any rule that might need it.
TEST(FloodDecisions, BothRulesCountEveryMessageAndTheWindowIsTheLongest) {
  FloodDecisions decisions({Flood("1 6"), Flood("5 48 X.*")}, ParseCrossPostLimit("1 12"));
  EXPECT_EQ(decisions.LongestWindowHours(), 48);
  FakeHistory history;
  // The second message is a flood and the third a cross-post; the fourth is
  // both (b's second in RU.B, the text's second area), and named a flood.
  const std::vector<std::string> logs = Decide(
      decisions, history, {{kA, "RU.A", 1}, {kA, "RU.A", 2}, {kB, "RU.B", 2}, {kB, "RU.B", 2}});
  EXPECT_EQ(logs[0], "");
  EXPECT_EQ(logs[1], "FLOODLIMIT 1/6h: 2:5020/1234.5 posted 2 in RU.A");
  // The second message was removed as a flood, yet its text still made RU.A the first area of text
  // 2. That makes RU.B the second.
  EXPECT_EQ(logs[2], "CROSSPOST 1/12h: 2:5020/99 posted the same text in 2 areas, RU.B the 2nd");
  // The third message was removed as a cross-post but still counts as kB's first in RU.B.
  EXPECT_EQ(logs[3], "FLOODLIMIT 1/6h: 2:5020/99 posted 2 in RU.B");
}

// Spaces and tabs around the numbers are dropped, and the stored rule text is rebuilt with single
// spaces.
TEST(FloodLimit, Arguments) {
  const std::optional<FloodLimit> plain = ParseFloodLimit(" 20\t1 ");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(
      std::tie(plain->limit, plain->hours, plain->area_mask, plain->rule),
      std::make_tuple(int64_t{20}, int64_t{1}, std::string(), std::string("FLOODLIMIT 20 1")));
  const std::optional<FloodLimit> masked = ParseFloodLimit("5 24 RU.*");
  ASSERT_TRUE(masked.has_value());
  EXPECT_EQ(masked->area_mask, "RU.*");
  // Refused in turn: missing arguments, a zero limit, zero hours, hours beyond the upper bound,
  // text that isn't wholly a number, a negative limit and a surplus word.
  for (const char* bad : {"", "20", "0 1", "1 0", "1 8761", "x 1", "1 1h", "-1 1", "1 1 A B"}) {
    EXPECT_EQ(ParseFloodLimit(bad), std::nullopt) << bad;
  }
  const std::optional<CrossPostLimit> cross = ParseCrossPostLimit("3 24");
  ASSERT_TRUE(cross.has_value());
  EXPECT_EQ(std::tie(cross->limit, cross->hours, cross->rule),
            std::make_tuple(int64_t{3}, int64_t{24}, std::string("CROSSPOST 3 24")));
  // CROSSPOST takes no area mask, so a third argument that FLOODLIMIT would accept is an error
  // here.
  for (const char* bad : {"3", "3 24 RU.*", "0 24", "3 0"}) {
    EXPECT_EQ(ParseCrossPostLimit(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace js
