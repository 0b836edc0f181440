// Trimming blanks and finding words as the configuration reader does.
#include "support/words.h"

#include <gtest/gtest.h>

#include <string>

namespace js {
namespace {

TEST(Trimming, BlanksOnly) {
  EXPECT_EQ(TrimLeft("  a b "), "a b ");
  EXPECT_EQ(TrimRight("  a b "), "  a b");
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimLeft("\t a"), "\t a");
  EXPECT_EQ(TrimRight("a\t"), "a\t");
}

TEST(Words, WordAtAndDeleteWord) {
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 1), "KILLTEXT");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 2), "N");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 3), "text");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 4), "");
  EXPECT_EQ(WordAt("A", 2), "");
  EXPECT_EQ(WordAt("A", 0), "");
  EXPECT_EQ(WordAt("  ", 1), "");
  // A leading TAB is skipped; a TAB inside a word does not end it.
  EXPECT_EQ(WordAt("\tA\tB C", 1), "A\tB");
  EXPECT_EQ(WordAt("\tA\tB C", 2), "C");
  EXPECT_EQ(WordAt("x " + std::string(100, 'w'), 2), std::string(80, 'w'));

  EXPECT_EQ(DeleteWord(" AB  CD", 1), "   CD");
  EXPECT_EQ(DeleteWord(" AB  CD", 2), " AB  ");
  EXPECT_EQ(DeleteWord(" AB  CD", 3), " AB  CD");
  // The long word is removed whole, not only its first 80 characters.
  EXPECT_EQ(DeleteWord(std::string(100, 'w') + " x", 1), " x");
  // How the configuration reader steps to the rest of a line.
  EXPECT_EQ(TrimLeft(DeleteWord(TrimLeft(DeleteWord("KILLTEXT 2 some text", 1)), 1)), "some text");
}

}  // namespace
}  // namespace js
