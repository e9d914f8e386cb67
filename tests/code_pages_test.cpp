/*
 * Checks the three code pages in both directions, byte to character and character to byte, and the
 * two ways a byte is put into text for a reader. ShowByte gives the character itself or the hex
 * value in angle brackets; DescribeByte gives the quoted character with its hex value, or the hex
 * value alone. Single bytes come from a table of parameters, while the properties of whole pages
 * are checked by loops over all 256 values.
 */
#include "services/text/code_pages.h"

#include <gtest/gtest.h>

namespace deadkeys {
namespace {

// One case: the byte, the page it is read in, and the UTF-8 text expected for it.
struct ShownByte {
  CodePage code_page;
  unsigned char byte;
  const char* shown;
};

class ShowByteTest : public ::testing::TestWithParam<ShownByte> {};

TEST_P(ShowByteTest, ShowsTheCharacterOrTheByteInHex) {
  EXPECT_EQ(ShowByte(GetParam().code_page, GetParam().byte), GetParam().shown);
}

// The same byte may appear under two pages with different results: 0x9B is "ø" in 850 and "¢" in
// 437. Blanks and the soft hyphen are expected in hex, as they could not be told apart or seen in
// a message.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ShowByteTest,
    ::testing::Values(
        ShownByte{CodePage::kWindows1252, 'a', "a"}, ShownByte{CodePage::kWindows1252, 0xE1, "á"},
        ShownByte{CodePage::kWindows1252, 0xB4, "´"}, ShownByte{CodePage::kWindows1252, 0x80, "€"},
        ShownByte{CodePage::kWindows1252, 0x9F, "Ÿ"},
        // The five bytes Windows-1252 leaves undefined.
        ShownByte{CodePage::kWindows1252, 0x81, "<81>"},
        ShownByte{CodePage::kWindows1252, 0x8D, "<8D>"},
        ShownByte{CodePage::kWindows1252, 0x8F, "<8F>"},
        ShownByte{CodePage::kWindows1252, 0x90, "<90>"},
        ShownByte{CodePage::kWindows1252, 0x9D, "<9D>"},
        // Control bytes and characters that print as nothing.
        ShownByte{CodePage::kWindows1252, 0x00, "<00>"},
        ShownByte{CodePage::kWindows1252, 0x0A, "<0A>"},
        ShownByte{CodePage::kWindows1252, 0x1F, "<1F>"},
        ShownByte{CodePage::kWindows1252, 0x20, "<20>"},
        ShownByte{CodePage::kWindows1252, 0x7F, "<7F>"},
        ShownByte{CodePage::kWindows1252, 0xA0, "<A0>"},
        ShownByte{CodePage::kWindows1252, 0xAD, "<AD>"}, ShownByte{CodePage::kDos437, 0x01, "<01>"},
        ShownByte{CodePage::kDos437, 0xFF, "<FF>"}, ShownByte{CodePage::kDos850, 0xF0, "<F0>"},
        // Where 850 and 437 part ways.
        ShownByte{CodePage::kDos850, 0xA0, "á"}, ShownByte{CodePage::kDos437, 0xA0, "á"},
        ShownByte{CodePage::kDos850, 0x9B, "ø"}, ShownByte{CodePage::kDos437, 0x9B, "¢"},
        ShownByte{CodePage::kDos850, 0xEF, "´"}, ShownByte{CodePage::kDos437, 0xEF, "∩"},
        ShownByte{CodePage::kDos850, 0xD5, "ı"}, ShownByte{CodePage::kDos850, 0x81, "ü"}));

TEST(CodePageTest, ParsesTheThreeNumbersOnly) {
  EXPECT_EQ(ParseCodePage("1252"), CodePage::kWindows1252);
  EXPECT_EQ(ParseCodePage("850"), CodePage::kDos850);
  EXPECT_EQ(ParseCodePage("437"), CodePage::kDos437);
  // The whole text must be the number; a prefix is not skipped.
  EXPECT_EQ(ParseCodePage("cp1252"), std::nullopt);
  EXPECT_EQ(ParseCodePage(""), std::nullopt);
}

TEST(CodePageTest, EveryByteOfTheDosPagesIsDefined) {
  // The counter is an int because an unsigned char wraps from 255 to 0 and would never end the
  // loop.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_TRUE(CodePageCharacter(CodePage::kDos850, static_cast<unsigned char>(byte))) << byte;
    EXPECT_TRUE(CodePageCharacter(CodePage::kDos437, static_cast<unsigned char>(byte))) << byte;
  }
}

TEST(CodePageTest, EveryCharacterLeadsBackToItsByte) {
  for (CodePage code_page : {CodePage::kWindows1252, CodePage::kDos850, CodePage::kDos437}) {
    for (int byte = 0; byte < 256; ++byte) {
      std::optional<char32_t> character =
          CodePageCharacter(code_page, static_cast<unsigned char>(byte));
      // Bytes without a character, such as 0x81 in Windows-1252, have nothing to lead back from.
      // For the others the round trip also proves that no two bytes of a page share a character.
      if (character) {
        EXPECT_EQ(CodePageByte(code_page, *character), byte) << byte;
      }
    }
  }
  // U+010D is "č", which Windows-1252 does not contain: no byte is given rather than a similar
  // letter's.
  EXPECT_EQ(CodePageByte(CodePage::kWindows1252, 0x010D), std::nullopt);
  EXPECT_EQ(CodePageByte(CodePage::kDos437, 0x263A),
            std::nullopt);  // a picture, not a byte's character
}

TEST(CodePageTest, DescribesABytePlainlyWhenItCannotBeSeen) {
  EXPECT_EQ(DescribeByte(CodePage::kWindows1252, 0xE1), "'á' (0xE1)");
  EXPECT_EQ(DescribeByte(CodePage::kWindows1252, 0x81), "0x81");
  // A space is a defined character, yet it is described like the undefined 0x81, by its value
  // alone, since quotes around a blank would show little.
  EXPECT_EQ(DescribeByte(CodePage::kWindows1252, ' '), "0x20");
}

}  // namespace
}  // namespace deadkeys
