// Outside text made fit for one line of what the program writes.
#include "support/control_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(OneLineText, ControlsCannotBreakALineOrStartAKludge) {
  using namespace std::string_literals;
  const std::string raw =
      "a\rb\nc\x01"
      "d\0e\tf\x1b[2Jg\x7fh\x80\xff"s;
  EXPECT_EQ(OneLineText(raw), "a?b?c?d?e?f?[2Jg?h\x80\xff");
  EXPECT_EQ(MailFieldText(raw), "a b c@d e f [2Jg h\x80\xff");
  EXPECT_EQ(MailFieldText("Spam\r\x01TOPT 9"), "Spam @TOPT 9");
  EXPECT_EQ(OneLineText("plain name.pkt"), "plain name.pkt");
  EXPECT_TRUE(HasControlChar("x\x7f"));
  EXPECT_FALSE(HasControlChar("x\x80 y"));
}

}  // namespace
}  // namespace js
