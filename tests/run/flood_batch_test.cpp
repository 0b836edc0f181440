// A batch of flood evidence as the store keeps it: gathered, encoded and
// read back the same, and a damaged row refused wherever it is cut or
// bent.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "run/flood_batch.h"

namespace js {
namespace {

// Messages by name, a text alone, and identities, some given twice.
FloodBatchBuilder Gathered() {
  FloodBatchBuilder builder;
  builder.AddMessage("2:5020/1234.5", "RU.SPAM", 9);
  builder.AddMessage("2:5020/1234.5", "RU.SPAM", 9);
  builder.AddMessage("1:2/3", "RU.SPAM", std::nullopt);
  builder.AddOrigin("1:2/3", "RU.SPAM", 4);
  builder.AddText(0xFFFFFFFFFFFFFFFFull, "1:2/3", std::string(300, 'L'));
  builder.AddMessage("2:5020/1234.5", "SU.GENERAL", 2);
  for (const uint64_t identity : {5ull, 0ull, 5ull, 0x8000000000000000ull}) {
    builder.AddCounted(identity);
  }
  return builder;
}

TEST(FloodBatch, GatheredEncodedAndReadBackTheSame) {
  FloodBatchBuilder builder = Gathered();
  EXPECT_FALSE(builder.empty());
  EXPECT_GT(builder.bytes(), 300u);
  const EncodedFloodBatch encoded = builder.TakeEncoded();
  EXPECT_TRUE(builder.empty());
  EXPECT_EQ(builder.bytes(), 0u);  // what it keeps for the next batch is not gathered evidence
  FloodBatch batch;
  ASSERT_TRUE(DecodeFloodBatch(encoded.origins, encoded.texts, encoded.counted, &batch));
  const FloodBatch expected{{{"2:5020/1234.5", "RU.SPAM", 2},
                             {"1:2/3", "RU.SPAM", 5},
                             {"1:2/3", std::string(300, 'L'), 0},
                             {"2:5020/1234.5", "SU.GENERAL", 1}},
                            {{9, 0}, {9, 0}, {0xFFFFFFFFFFFFFFFFull, 2}, {2, 3}},
                            {5, 0, 5, 0x8000000000000000ull}};
  EXPECT_EQ(batch, expected);
  const EncodedFloodBatch again = EncodeFloodBatch(batch);
  EXPECT_EQ(again.origins, encoded.origins);
  EXPECT_EQ(again.texts, encoded.texts);
  EXPECT_EQ(again.counted, encoded.counted);
  EXPECT_EQ(Gathered().Take(), expected);
}

// Messages the caller numbered keep only the number; the names of the
// batch's numbers are asked for when it is encoded, and come after the
// named ones; numbers stay the caller's from batch to batch.
TEST(FloodBatch, NumberedMessagesTakeTheirNamesWhenEncoded) {
  const std::vector<std::string> keys = {std::string("1:2/3\0A", 7), std::string("1:2/4\0B", 7),
                                         std::string("2:5020/1\0RU.SPAM", 16)};
  std::set<uint32_t> asked;
  const FloodBatchBuilder::Names names = [&](uint32_t n, std::string* out) {
    asked.insert(n);
    out->append(keys[n]);
  };
  FloodBatchBuilder builder;
  builder.AddMessage(2, 7);
  builder.AddMessage("9:9/9", "Z", std::nullopt);
  builder.AddMessage(0, std::nullopt);
  builder.AddMessage(2, 8);
  EXPECT_EQ(builder.Take(names),
            (FloodBatch{{{"9:9/9", "Z", 1}, {"2:5020/1", "RU.SPAM", 2}, {"1:2/3", "A", 1}},
                        {{7, 1}, {8, 1}},
                        {}}));
  EXPECT_EQ(asked, (std::set<uint32_t>{0, 2}));  // only the numbers of the batch
  builder.AddMessage(1, std::nullopt);
  builder.AddMessage(2, std::nullopt);
  EXPECT_EQ(builder.Take(names),
            (FloodBatch{{{"1:2/4", "B", 1}, {"2:5020/1", "RU.SPAM", 1}}, {}, {}}));
}

TEST(FloodBatch, DamagedRowsAreRefused) {
  const EncodedFloodBatch good = Gathered().TakeEncoded();
  FloodBatch batch;
  // Every row cut short anywhere but at a record's end.
  for (size_t cut = 1; cut < good.origins.size(); ++cut) {
    const bool whole = DecodeFloodBatch(good.origins.substr(0, cut), "", "", &batch);
    // Cutting at a record's end leaves a sound, shorter row.
    if (whole) {
      EXPECT_LT(batch.origins.size(), 4u) << cut;
    }
  }
  for (size_t cut = 1; cut < good.texts.size(); ++cut) {
    if (DecodeFloodBatch(good.origins, good.texts.substr(0, cut), "", &batch)) {
      EXPECT_LT(batch.texts.size(), 4u) << cut;
    }
  }
  struct Case {
    const char* name;
    std::string origins, texts, counted;
  };
  const Case cases[] = {
      {"size past the end",
       "\x05"
       "1:2/3"
       "\x40"
       "AB"
       "\x01",
       "", ""},
      {"varint over 64 bits",
       std::string("\x01"
                   "A"
                   "\x01"
                   "B") +
           std::string(10, '\xFF') + "\x01",
       "", ""},
      {"count beyond the signed range",
       std::string("\x01"
                   "A"
                   "\x01"
                   "B") +
           std::string(9, '\xFF') + "\x01",
       "", ""},
      {"text of an origin not there",
       "\x01"
       "A"
       "\x01"
       "B"
       "\x01",
       std::string(8, '\x07') + "\x01", ""},
      {"text without origin index",
       "\x01"
       "A"
       "\x01"
       "B"
       "\x01",
       std::string(8, '\x07'), ""},
      {"identity cut short", "", "", std::string(12, '\x01')},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeFloodBatch(c.origins, c.texts, c.counted, &batch)) << c.name;
  }
}

}  // namespace
}  // namespace js
