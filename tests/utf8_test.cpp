/*
 * Checks that decoding takes one character at an index and moves the index past it, and that
 * encoding is its inverse. Malformed input yields U+FFFD.
 */
#include "services/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace deadkeys {
namespace {

TEST(Utf8Test, DecodesWellFormedCharactersAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string text;
    char32_t want;
    // Malformed input advances by one byte only: after 0xC3 in "broken by ASCII", index 1 leaves
    // the letter a to be decoded next.
    std::size_t want_next;
  } cases[] = {
      {"ASCII", "a", U'a', 1},
      {"two bytes", "\xC3\xAD", U'í', 2},
      {"three bytes", "\xE2\x82\xAC", U'€', 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"overlong slash", "\xC0\xAF", 0xFFFD, 1},
      {"overlong in three", "\xE0\x80\xAF", 0xFFFD, 1},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
      {"cut short", "\xE2\x82", 0xFFFD, 1},
      {"lone continuation", "\x80", 0xFFFD, 1},
      {"broken by ASCII",
       "\xC3"
       "a",
       0xFFFD, 1},
  };
  for (const Case& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(DecodeUtf8(c.text, i), c.want) << c.what;
    EXPECT_EQ(i, c.want_next) << c.what;
  }
}

TEST(Utf8Test, EncodingComesBackWhole) {
  // The values cover lengths one to four, with 0x7FF the last two-byte character and 0x800 the
  // first of three.
  for (char32_t character :
       {U'a', U'í', U'€', char32_t{0x1F600}, char32_t{0x7FF}, char32_t{0x800}}) {
    std::string text;
    AppendUtf8(text, character);
    std::size_t i = 0;
    EXPECT_EQ(DecodeUtf8(text, i), character);
    EXPECT_EQ(i, text.size());
  }
}

}  // namespace
}  // namespace deadkeys
