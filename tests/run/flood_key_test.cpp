// The message identity: kept in JUNKSIFT.DB between runs, so its values
// never change; the same message in another packet (other node numbers in
// the packed header, one or two zero bytes after the text) keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ftn/packed_message.h"
#include "run/flood_key.h"

namespace js {
namespace {

PackedMessage Message(const char* date, std::string text) {
  PackedMessage message;
  message.from_name = "Ivan Petrov";
  message.to_name = "All";
  message.subject = "Cheap widgets";
  std::memcpy(message.header.date_time.data(), date, std::strlen(date));
  message.text = std::move(text);
  return message;
}

TEST(MessageIdentity, ValuesStayThoseEarlierRunsStored) {
  const std::string text =
      "AREA:RU.SPAM\r\x01MSGID: 2:5020/1234.5 5f3a0001\rBuy cheap widgets now!\r";
  const struct {
    const char* date;
    std::string text;
    uint64_t identity;
  } cases[] = {
      // The date field full (19 characters and its zero byte).
      {"18 Dec 26  10:20:30", text + '\0', 0x78c898fcadc2ca7dull},
      // A short date field; the last message of a packet, two zero bytes.
      {"Thu 18 ", text + std::string(2, '\0'), 0x1a9c3976b07bb565ull},
  };
  for (const auto& c : cases) {
    PackedMessage message = Message(c.date, c.text);
    EXPECT_EQ(MessageIdentity(message, "2:5020/1234.5", "RU.SPAM"), c.identity) << c.date;
    // Another packet: the packer's node numbers, one zero byte more or less.
    message.header.orig_node = 99;
    message.header.dest_net = 7;
    message.text = text + std::string(c.text.size() == text.size() + 1 ? 2 : 1, '\0');
    EXPECT_EQ(MessageIdentity(message, "2:5020/1234.5", "RU.SPAM"), c.identity) << c.date;
  }
}

}  // namespace
}  // namespace js
