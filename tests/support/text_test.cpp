/*
 * Checks the text helpers one group at a time: numbers, alignment, trimming, words, paths,
 * environment references, upper case, byte buffers and stored names. The tests share no state and
 * can run in any order. Most compare a returned string with an exact text; the buffer tests also
 * check an offset, and for replacement the new length and the bytes left in the caller's buffer.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace js {
namespace {

TEST(NumberTexts, AlignPadAndOverflow) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(RightAlignNumber(5, 2), " 5");
  // Two places hold '?' and the last digit: the mark shows that digits are lost, and the column
  // does not grow.
  EXPECT_EQ(RightAlignNumber(1997, 2), "?7");
  EXPECT_EQ(RightAlignNumber(1997, 3), "?97");
  EXPECT_EQ(RightAlignNumber(-12, 5), "  -12");
  EXPECT_EQ(ZeroPadNumber(0, 2), "00");
  EXPECT_EQ(ZeroPadNumber(7, 2), "07");
  EXPECT_EQ(ZeroPadNumber(123, 2), "?3");
  EXPECT_EQ(ZeroPadNumber(42, 8), "00000042");
}

TEST(NumberTexts, GroupedNumber) {
  EXPECT_EQ(GroupedNumber(999, 3), "999");
  EXPECT_EQ(GroupedNumber(1000, 13), std::string(8, ' ') + "1.000");
  EXPECT_EQ(GroupedNumber(100000, 7), "100.000");
  EXPECT_EQ(GroupedNumber(1000000, 9), "1.000.000");
  // Ten digits and three dots make 13 characters, so a width of 14 puts one blank in front.
  EXPECT_EQ(GroupedNumber(2147483647, 14), " 2.147.483.647");
  // 1.234.567 needs 9 places; with 5, '?' is followed by the last 4 characters, the dot among
  // them.
  EXPECT_EQ(GroupedNumber(1234567, 5), "?.567");  // overflow keeps the tail
}

TEST(TextToNumber, LeadingRunOfDigitsAndMinus) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"125", 125},     {"-3", -3},     {"40K", 40},         {"007", 7},
      {"", 0},          {"-", 0},       {" 5", 0},           {"+5", 0},
      {"12-3", 0},      {"--3", 0},     {"abc", 0},          {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"2147483648", 0},   {"12345678901", 0},
      {"99999999999999999999", 0},
  };
  // Zero stands both for a real zero and for text that is no number, so the result alone cannot
  // tell them apart. A leading blank or plus sign ends the run before it starts.
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.want) << '"' << c.text << '"';
}

TEST(Aligning, PadCentreRepeatCut) {
  EXPECT_EQ(PadLeft("ab", 4), "  ab");
  EXPECT_EQ(PadLeft("abcdef", 4), "abcdef");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
  // H = (L+1)/2; column-1-H blanks in front.
  EXPECT_EQ(CentreText(std::string(61, 'x'), 40), std::string(8, ' ') + std::string(61, 'x'));
  EXPECT_EQ(CentreText("abcd", 3), "abcd");
  EXPECT_EQ(RepeatChar('-', 21), std::string(21, '-'));
  EXPECT_EQ(RepeatChar('-', 200).size(), 132u);
  EXPECT_EQ(RepeatChar('-', -1), "");
  EXPECT_EQ(CutWithMarker("abcde", 5), "abcde");
  // Five places are filled by 4 characters and the marker; a text of exactly 5, as above, is left
  // whole.
  EXPECT_EQ(CutWithMarker("abcdef", 5), "abcd ");
  EXPECT_EQ(CutWithMarker("abcdef", 5, kInitialOverflowMarker), std::string("abcd\x10"));
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
}

TEST(Trimming, BlanksOnlyAndCharSets) {
  EXPECT_EQ(TrimLeft("  a b "), "a b ");
  EXPECT_EQ(TrimRight("  a b "), "  a b");
  EXPECT_EQ(TrimRight("    "), "");
  // Only blanks are trimmed: a TAB stops the trimming and is kept, along with the blank behind it.
  EXPECT_EQ(TrimLeft("\t a"), "\t a");
  EXPECT_EQ(TrimRight("a\t"), "a\t");
  CharSet set = MakeCharSet(" \"<>|");
  // The blank is in the set too, so both blanks go along with the brackets and quotes.
  EXPECT_EQ(StripChars("a <b> \"c\"", set), "abc");
  EXPECT_EQ(ReplaceChars("a|b>c", set, '*'), "a*b*c");
  // Bytes above 127 are members like any other.
  EXPECT_EQ(StripChars("\x80x\xff", MakeCharSet("\xff")), "\x80x");
}

TEST(OneLineText, ControlsCannotBreakALineOrStartAKludge) {
  using namespace std::string_literals;
  // The literal is split after \x01 because a hex escape would take the following d as another
  // digit. The s suffix keeps the zero byte in the string instead of ending it there.
  const std::string raw = "a\rb\nc\x01""d\0e\tf\x1b[2Jg\x7fh\x80\xff"s;
  // Each control byte, 0x7f included, becomes one '?', so the length stays; bytes from 0x80 up
  // pass unchanged.
  EXPECT_EQ(OneLineText(raw), "a?b?c?d?e?f?[2Jg?h\x80\xff");
  // Controls become blanks here, except that \x01 becomes '@', so it stays visible but no longer
  // starts a kludge.
  EXPECT_EQ(MailFieldText(raw), "a b c@d e f [2Jg h\x80\xff");
  EXPECT_EQ(MailFieldText("Spam\r\x01TOPT 9"), "Spam @TOPT 9");
  EXPECT_EQ(OneLineText("plain name.pkt"), "plain name.pkt");
  EXPECT_TRUE(HasControlChar("x\x7f"));
  EXPECT_FALSE(HasControlChar("x\x80 y"));
}

TEST(Words, WordAtAndDeleteWord) {
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 1), "KILLTEXT");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 2), "N");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 3), "text");
  EXPECT_EQ(WordAt(" KILLTEXT  N  text", 4), "");
  EXPECT_EQ(WordAt("A", 2), "");
  // Words count from 1; number 0, like a number past the last word, gives an empty text.
  EXPECT_EQ(WordAt("A", 0), "");
  EXPECT_EQ(WordAt("  ", 1), "");
  // A leading TAB is skipped; a TAB inside a word does not end it.
  EXPECT_EQ(WordAt("\tA\tB C", 1), "A\tB");
  EXPECT_EQ(WordAt("\tA\tB C", 2), "C");
  // A word is returned with at most 80 characters, though the deletion below takes its full
  // length.
  EXPECT_EQ(WordAt("x " + std::string(100, 'w'), 2), std::string(80, 'w'));

  // Only the word goes: the blank before it and the two behind it stay, which makes three.
  EXPECT_EQ(DeleteWord(" AB  CD", 1), "   CD");
  EXPECT_EQ(DeleteWord(" AB  CD", 2), " AB  ");
  EXPECT_EQ(DeleteWord(" AB  CD", 3), " AB  CD");
  // The long word is removed whole, not only its first 80 characters.
  EXPECT_EQ(DeleteWord(std::string(100, 'w') + " x", 1), " x");
  // How the configuration reader steps to the rest of a line.
  EXPECT_EQ(TrimLeft(DeleteWord(TrimLeft(DeleteWord("KILLTEXT 2 some text", 1)), 1)),
            "some text");
}

TEST(EditDistance, InsertDeleteChangeAndSwap) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  };
  // The swap rows cost 1, not the 2 that changing both letters would take; an empty text costs the
  // full length of the other.
  const Case cases[] = {{"", "", 0},           {"KILLFROM", "KILLFROM", 0}, {"KILFROM", "KILLFROM", 1},
                        {"KILLFORM", "KILLFROM", 1}, {"KILLFROMM", "KILLFROM", 1},
                        {"NETMIAL", "NETMAIL", 1},   {"", "SOUND", 5},     {"ABC", "XYZ", 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(PathTexts, NamePartAndSlashes) {
  EXPECT_EQ(FileNamePart("/in/X.PKT"), "X.PKT");
  EXPECT_EQ(FileNamePart("A:B"), "B");
  EXPECT_EQ(FileNamePart("X.PKT"), "X.PKT");
  EXPECT_EQ(FileNamePart("/in/"), "");
  // Host names are never cut: a cut name would be another file.
  EXPECT_EQ(FileNamePart("/in/" + std::string(100, 'n')), std::string(100, 'n'));

  // An empty path stays empty, since a slash alone would turn it into the root.
  EXPECT_EQ(AddSlash(""), "");
  EXPECT_EQ(AddSlash("TMP"), "TMP/");
  EXPECT_EQ(AddSlash("/mail/"), "/mail/");
  // A colon at the end already closes the directory part, so no slash is added.
  EXPECT_EQ(AddSlash("C:"), "C:");

  // Blanks inside the path are removed as well as those at its ends.
  EXPECT_EQ(DirPathWithSlash(" a b /c "), "ab/c/");
  EXPECT_EQ(DirPathWithSlash("   "), "");
  EXPECT_EQ(DirPathWithSlash("/a/"), "/a/");

  EXPECT_EQ(StripTrailingSlash("/a/"), "/a");
  EXPECT_EQ(StripTrailingSlash("/a"), "/a");
  EXPECT_EQ(StripTrailingSlash("/"), "/");
  EXPECT_EQ(StripTrailingSlash(""), "");
}

TEST(ExpandEnvVars, References) {
  // Returning false means the name is unknown; the reference is then removed, as "%NOVAR%X" giving
  // "X" shows.
  EnvLookup env = [](const std::string& name, std::string* value) {
    if (name == "D") *value = "/t";
    else if (name == "HOME") *value = "/root";
    else if (name == "P") *value = "%D%";  // a value that looks like a reference
    else return false;
    return true;
  };
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"%D%/X", "/t/X"},
      {"%d%/X", "/t/X"},  // names are upper-cased before the look-up
      {"100% %D%", "100% /t"},
      {"A%D", "A%D"},
      {"%NOVAR%X", "X"},
      {"%D%%HOME%", "/t/root"},
      {"%P%x", "%D%x"},  // an inserted value is not scanned again
      {"%D%", "/t"},
      {"%%", "%%"},
      {"no refs", "no refs"},
      {"a%b c%D%", "a%b c/t"},
  };
  // A percent sign that opens no reference stays as text. In "a%b c%D%" the stretch between the
  // first two signs is not taken as a name, so the second sign can still open %D%.
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvVars(c.text, env), c.want) << c.text;
}

TEST(UpperCase, LettersAndNationalTable) {
  EXPECT_EQ(UpCaseText("abc xyz 09{"), "ABC XYZ 09{");
  struct Case {
    int from, to;
  } cases[] = {{97, 65},   {122, 90},  {96, 96},   {123, 123}, {128, 128}, {129, 154},
               {130, 69},  {132, 142}, {134, 143}, {145, 146}, {148, 153}, {152, 89},
               {155, 157}, {160, 65},  {164, 165}, {165, 165}, {166, 166}, {255, 255}};
  for (const Case& c : cases) {
    // The cast to unsigned char is needed where char is signed: code 154 would otherwise compare
    // as -102.
    EXPECT_EQ(static_cast<unsigned char>(UpCaseChar(static_cast<char>(c.from))), c.to) << c.from;
  }
  // Every code outside a-z and 128-165 maps to itself.
  for (int c = 0; c < 256; ++c) {
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    if ((c >= 'a' && c <= 'z') || (c >= 128 && c <= 165)) continue;
    EXPECT_EQ(DefaultUpperCase().Map(static_cast<unsigned char>(c)), c);
  }
}

// Passes strings to the byte searches with their lengths, so zero bytes are data and not ends. The
// result is the offset of the first match, or kNotFound.
uint16_t Find(const std::string& buffer, const std::string& pattern, bool no_case = false) {
  auto b = reinterpret_cast<const uint8_t*>(buffer.data());
  auto p = reinterpret_cast<const uint8_t*>(pattern.data());
  return no_case ? SearchBufferNoCase(b, buffer.size(), p, pattern.size())
                 : SearchBuffer(b, buffer.size(), p, pattern.size());
}

TEST(BufferSearch, ExactAndNoCase) {
  EXPECT_EQ(Find("hello world", "world"), 6);
  EXPECT_EQ(Find("hello world", "d"), 10);  // match ending at the last byte
  EXPECT_EQ(Find("hello", "hello"), 0);
  // An empty pattern is never found, rather than matching at offset 0.
  EXPECT_EQ(Find("hello", ""), kNotFound);
  EXPECT_EQ(Find("hello", "hello!"), kNotFound);
  EXPECT_EQ(Find("hello", "World"), kNotFound);
  // The try at offset 0 fails on its third byte; the next must begin at 1, inside the part already
  // matched.
  EXPECT_EQ(Find("aaab", "aab"), 1);
  EXPECT_EQ(Find(std::string("a\0b", 3), std::string("\0b", 2)), 1);
  EXPECT_EQ(Find("Hello World", "WORLD"), kNotFound);
  // The pattern's own case does not matter either, so callers need not fold it first.
  EXPECT_EQ(Find("Hello World", "wORLD", true), 6);
  // National letters fold through the table on both sides: 130 and 'e'.
  EXPECT_EQ(Find("caf\x82", "CAFE", true), 0);
}

TEST(BufferReplace, InPlaceWithLimit) {
  {
    // One-byte replacements as the netmail return uses them.
    uint8_t buf[] = {'a', 1, 'b', 1, 'c'};
    size_t n = 0;
    // The result is the offset of the last replacement, here 3, and n receives the new length.
    // Equal lengths need no spare room, so a limit of 5 is enough.
    EXPECT_EQ(ReplaceAllInBuffer(buf, 5, std::string_view("\x01", 1), "@", &n, 5, true), 3);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "a@b@c");
  }
  {
    std::string buf = "xaxbx";
    // The buffer needs room beyond its text for growth in place; the 5 passed below is the length
    // of the text, and 32 is the limit.
    buf.resize(32);
    size_t n = 0;
    // Growing; the search goes on after each inserted replacement, so a
    // replacement that contains the pattern is not replaced again.
    EXPECT_EQ(ReplaceAllInBuffer(reinterpret_cast<uint8_t*>(buf.data()), 5, "x", "xx", &n, 32,
                                 true),
              6);
    // The replacements start at 0, 3 and 6 in the finished text, so the 6 returned is an offset
    // after growth, not the original offset 4.
    EXPECT_EQ(buf.substr(0, n), "xxaxxbxx");
  }
  {
    std::string buf = "xaxbx";
    buf.resize(32);
    size_t n = 0;
    // Only the first occurrence.
    EXPECT_EQ(ReplaceAllInBuffer(reinterpret_cast<uint8_t*>(buf.data()), 5, "x", "", &n, 32,
                                 false),
              0);
    // An empty replacement closes the gap: 5 bytes become 4.
    EXPECT_EQ(buf.substr(0, n), "axbx");
  }
  {
    std::string buf = "xaxbx";
    buf.resize(8);
    size_t n = 0;
    // The limit stops the third growth; the two made stay.
    EXPECT_EQ(ReplaceAllInBuffer(reinterpret_cast<uint8_t*>(buf.data()), 5, "x", "yy", &n, 7,
                                 true),
              kNotFound);
    // Each replacement adds a byte: 5 grows to 6, then 7, and a third would need 8. The result is
    // kNotFound although the buffer has changed, so n has to be read even then.
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(buf.substr(0, n), "yyayybx");
  }
  {
    uint8_t buf[] = {'a', 'b', 'c'};
    // Starts at a wrong value to show that n is set to the text length even when nothing matches.
    size_t n = 99;
    EXPECT_EQ(ReplaceAllInBuffer(buf, 3, "z", "y", &n, 3, true), kNotFound);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
  }
}

TEST(StoredNames, RoundTripAndKeyDependence) {
  // The explicit length 5 keeps the zero byte and the x behind it; the empty name covers a text
  // with nothing to encode.
  const std::vector<std::string> names = {"SYSOP", "ROBOT MAILER", std::string("\x8e\x99 \x00x", 5),
                                          ""};
  for (const std::string& plain : names) {
    std::string stored = EncodeStoredName(plain, 0xC0FFEE11u, 77, 13);
    // Encoding keeps the length, so a stored name takes exactly as many bytes as the plain one.
    ASSERT_EQ(stored.size(), plain.size());
    EXPECT_EQ(DecodeStoredName(stored, 0xC0FFEE11u, 77, 13), plain);
  }
  std::string stored = EncodeStoredName("SYSOP", 1, 2, 3);
  EXPECT_NE(stored, "SYSOP");
  // Each of these three checks changes one key and keeps the other two, so a key that had no
  // effect would show up by itself.
  EXPECT_NE(DecodeStoredName(stored, 2, 2, 3), "SYSOP");
  EXPECT_NE(DecodeStoredName(stored, 1, 3, 3), "SYSOP");
  EXPECT_NE(DecodeStoredName(stored, 1, 2, 4), "SYSOP");
}

}  // namespace
}  // namespace js
