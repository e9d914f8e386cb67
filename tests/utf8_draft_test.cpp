/*
 * Checks that configuration bytes in a code page and their UTF-8 draft turn into each other
 * without loss. Pairs in the exact written form are tested in both directions, while other
 * accepted spellings are tested only from draft to bytes. Refused drafts must give an exact
 * message and no bytes. The round trips at the end feed exported configurations through both
 * converters, so the exporter's output is held to the same rules.
 */
#include "kbdtable/utf8_draft.h"

#include <gtest/gtest.h>

#include <random>

#include "kbdtable/table_export.h"
#include "support/random_tables.h"
#include "support/sample_drive.h"

namespace deadkeys {
namespace {

constexpr CodePage k1252 = CodePage::kWindows1252;
constexpr CodePage k850 = CodePage::kDos850;
constexpr CodePage k437 = CodePage::kDos437;

// One pair that must hold in both directions, so the draft has to be spelled exactly as
// ConfigurationToDraft writes it, with a bare LF ending each line. Another valid spelling, such as
// a typed tab, would fail the first comparison.
struct DraftCase {
  const char* name;
  CodePage code_page;
  std::string configuration;  // CR LF line ends
  std::string draft;
};

class DraftFormTest : public ::testing::TestWithParam<DraftCase> {};

// The text streamed after ASSERT_FALSE is evaluated only when the assertion fails, so the error is
// dereferenced only when there is one.
TEST_P(DraftFormTest, WritesEachByteAsItsCharacterOrAnEscapeAndReadsItBack) {
  const DraftCase& c = GetParam();
  EXPECT_EQ(ConfigurationToDraft(c.configuration, c.code_page), c.draft);
  EncodedDraft encoded = DraftToConfiguration(c.draft, c.code_page);
  ASSERT_FALSE(encoded.error) << encoded.error->text;
  EXPECT_EQ(encoded.bytes, c.configuration);
}

// Only the pair CR LF ends a line. In a, LF, CR, b, CR LF the inner two bytes stand in the
// opposite order, so they are data and come out as \x0A\x0D, while the last pair becomes the
// draft's LF. The code page decides between character and escape: 0x81 is an escape in 1252 but
// the letter U+00FC in 850.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DraftFormTest,
    ::testing::Values(
        DraftCase{"LettersAndTheTrailingBlank", k1252, "ae \r\n\xE1\xE9\xB4\r\n",
                  "ae \n\xC3\xA1\xC3\xA9\xC2\xB4\n"},
        DraftCase{"Backslash", k1252, "\\ \r\n\\\\\r\n", "\\\\ \n\\\\\\\\\n"},
        DraftCase{"UndefinedIn1252", k1252, "\x81\x8D\x8F\x90\x9D \r\n",
                  "\\x81\\x8D\\x8F\\x90\\x9D \n"},
        DraftCase{"ControlBytes", k1252, "\x01\t\x1B\x7F\r\n", "\\x01\\x09\\x1B\\x7F\n"},
        DraftCase{"LineFeedAndCarriageReturnInsideALine", k1252, "a\n\rb\r\n", "a\\x0A\\x0Db\n"},
        DraftCase{"TheMiddleOf1252", k1252, "\x80\x9F\r\n", "\xE2\x82\xAC\xC5\xB8\n"},
        DraftCase{"NoBreakSpaceAndSoftHyphenStandAsThemselves", k1252, "\xA0\xAD\r\n",
                  "\xC2\xA0\xC2\xAD\n"},
        DraftCase{"Dos850", k850, "\x81\xA0\xD5\r\n", "\xC3\xBC\xC3\xA1\xC4\xB1\n"},
        DraftCase{"Dos437", k437, "\x9B\xE0\x01\r\n", "\xC2\xA2\xCE\xB1\\x01\n"},
        DraftCase{"EmptyLines", k1252, "\r\n\r\n", "\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A draft that is valid but need not be what ConfigurationToDraft would write, so it is not
// compared in the other direction. For example, \x41 and a typed A both give byte 0x41.
struct AcceptedDraft {
  const char* name;
  std::string draft;
  std::string configuration;
};

class AcceptedDraftTest : public ::testing::TestWithParam<AcceptedDraft> {};

TEST_P(AcceptedDraftTest, GivesTheConfigurationBytes) {
  EncodedDraft encoded = DraftToConfiguration(GetParam().draft, k1252);
  ASSERT_FALSE(encoded.error) << encoded.error->text;
  EXPECT_EQ(encoded.bytes, GetParam().configuration);
}

// A missing last line end is supplied, yet an empty draft stays empty and gains none. An escaped
// line feed may open the first line because no line end precedes it. Two literals are split
// because a C++ hex escape takes every hex digit that follows: the A after \xE1 would otherwise
// become part of the number.
INSTANTIATE_TEST_SUITE_P(
    Drafts, AcceptedDraftTest,
    ::testing::Values(AcceptedDraft{"CrLfLineEnds", "a \r\n\xC3\xA1\xC2\xB4\r\n",
                                    "a \r\n\xE1\xB4\r\n"},
                      AcceptedDraft{"NoLineEndAtTheEnd", "a \n\xC3\xA1", "a \r\n\xE1\r\n"},
                      AcceptedDraft{"ByteOrderMarkSkipped",
                                    "\xEF\xBB\xBF"
                                    "a \n",
                                    "a \r\n"},
                      AcceptedDraft{"LowerCaseHexAndPrintableEscapes", "\\xe1\\x41\n",
                                    "\xE1"
                                    "A\r\n"},
                      AcceptedDraft{"TabTypedAsItself", "a\tb\n", "a\tb\r\n"},
                      AcceptedDraft{"LineFeedFirstOnTheFirstLine", "\\x0Aa\n", "\na\r\n"},
                      AcceptedDraft{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The message is the whole formatted text, so a change of wording in the converter or in
// FormatDraftError must be repeated here.
struct DraftFault {
  const char* name;
  CodePage code_page;
  std::string draft;
  std::string message;
};

class DraftErrorTest : public ::testing::TestWithParam<DraftFault> {};

// ASSERT_TRUE has to come before the error is dereferenced. The last check makes a refusal all or
// nothing: bytes from the lines before the fault must not be returned.
TEST_P(DraftErrorTest, NamesTheLineAndTheColumnInCharacters) {
  EncodedDraft encoded = DraftToConfiguration(GetParam().draft, GetParam().code_page);
  ASSERT_TRUE(encoded.error);
  EXPECT_EQ(FormatDraftError("my.txt", *encoded.error), GetParam().message);
  EXPECT_EQ(encoded.bytes, "");
}

// Columns count characters as typed in the draft, not UTF-8 bytes or resulting bytes. In
// EscapesCountTheirCharacters, \x41 takes columns 1 to 4, the doubled backslash 5 and 6, and the
// next two characters 7 and 8, so the arrow is at 9. A fault in an escape is reported at its
// backslash. A carriage return gives the same message whether typed or escaped.
INSTANTIATE_TEST_SUITE_P(
    Drafts, DraftErrorTest,
    ::testing::Values(
        DraftFault{"NotInTheCodePage", k1252, "a \n\xC3\xA1\xC3\xA9\xC4\x8D\n",
                   "my.txt:2:3: '\xC4\x8D' (U+010D) is not in code page 1252"},
        DraftFault{"EscapesCountTheirCharacters", k1252,
                   "\\x41\\\\\xE2\x82\xAC\xE2\x80\x94\xE2\x86\x92\n",
                   "my.txt:1:9: '\xE2\x86\x92' (U+2192) is not in code page 1252"},
        DraftFault{"CrLfLinesCount", k1252, "a\r\nb\r\n\xCE\xB1\r\n",
                   "my.txt:3:1: '\xCE\xB1' (U+03B1) is not in code page 1252"},
        DraftFault{"EuroIsNotIn850", k850, "\xE2\x82\xAC\n",
                   "my.txt:1:1: '\xE2\x82\xAC' (U+20AC) is not in code page 850"},
        DraftFault{"AnInvisibleCharacterIsNamedByItsNumber", k1252, "ab\xC2\x85\n",
                   "my.txt:1:3: U+0085 is not in code page 1252"},
        DraftFault{"InvalidUtf8", k1252, "\xC3\xA1\xE1 \n",
                   "my.txt:1:2: invalid UTF-8 (byte 0xE1); the file is not UTF-8 text"},
        DraftFault{"OverlongUtf8", k1252, "\xC0\xAF\n",
                   "my.txt:1:1: invalid UTF-8 (byte 0xC0); the file is not UTF-8 text"},
        DraftFault{
            "UnknownEscape", k1252, "ab\\q\n",
            "my.txt:1:3: malformed escape '\\q'; write a backslash as \\\\ and a byte as \\xHH"},
        DraftFault{
            "OneHexDigit", k1252, "\\x4\n",
            "my.txt:1:1: malformed escape '\\x4'; write a backslash as \\\\ and a byte as \\xHH"},
        DraftFault{
            "NotHex", k1252, "\\xG1\n",
            "my.txt:1:1: malformed escape '\\xG1'; write a backslash as \\\\ and a byte as \\xHH"},
        DraftFault{"BackslashEndsTheLine", k1252, "a\\\nb\n",
                   "my.txt:1:2: a backslash must start an escape; write a backslash as \\\\ and a "
                   "byte as \\xHH"},
        DraftFault{"EndOfFileMark", k1252, "a\n\xC3\xA1\\x1A\n",
                   "my.txt:2:2: byte 0x1A would end the configuration file here; a configuration "
                   "cannot hold it"},
        DraftFault{"CarriageReturnEscaped", k1252, "ab\\x0Dc\n",
                   "my.txt:1:3: byte 0x0D (carriage return) would end the line here; a line holds "
                   "one only right after a line feed (\\x0A)"},
        DraftFault{"CarriageReturnTyped", k1252, "ab\rc\n",
                   "my.txt:1:3: byte 0x0D (carriage return) would end the line here; a line holds "
                   "one only right after a line feed (\\x0A)"},
        DraftFault{"LineFeedStartingALaterLine", k1252, "a\n\\x0Ab\n",
                   "my.txt:2:1: byte 0x0A (line feed) at the start of a line would be skipped with "
                   "the line end before it"},
        DraftFault{"LineFeedEndingALine", k1252, "ab\\x0A\n",
                   "my.txt:1:3: byte 0x0A (line feed) at the end of a line would keep the line end "
                   "from ending it; put any character after it"}),
    [](const auto& info) { return std::string(info.param.name); });

// The draft of an export encodes to the export's bytes, in every code page.
void ExpectRoundTrip(const std::string& layout, const std::string& what) {
  // A failed ASSERT returns from this helper only, so the caller goes on with its next layout.
  ExportResult exported = ExportConfiguration(DecodeCompositionTable(layout), k1252);
  ASSERT_TRUE(exported.exported) << what << ": " << exported.refusal;
  // The bytes come from an export in 1252 but are also read as 850 and 437. The drafts may then
  // show different characters, and each must still encode to the same bytes when the same code
  // page is used both ways.
  for (CodePage code_page : {k1252, k850, k437}) {
    std::string draft = ConfigurationToDraft(exported.configuration, code_page);
    EncodedDraft encoded = DraftToConfiguration(draft, code_page);
    ASSERT_FALSE(encoded.error) << what << ": " << FormatDraftError("draft", *encoded.error);
    EXPECT_EQ(encoded.bytes, exported.configuration) << what << " in " << CodePageName(code_page);
  }
}

TEST(DraftRoundTripTest, TheSampleLayoutsComeBackByteForByte) {
  ExpectRoundTrip(testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD"), "KBDSP.KBD");
  ExpectRoundTrip(testing::SampleFile("WINDOWS/SYSTEM/KBDPO.KBD"), "KBDPO.KBD");
}

TEST(DraftRoundTripTest, GeneratedTablesComeBackByteForByte) {
  // The fixed seed starts each run from the same generator state, so a reported round can be
  // reached again.
  std::mt19937 random(12);
  int exported_count = 0;
  for (int round = 0; round < 500; ++round) {
    std::string layout = testing::RandomWrittenLayout(random);
    // A refused table has no configuration to compare, and ExpectRoundTrip would count the refusal
    // as a failure.
    if (!ExportConfiguration(DecodeCompositionTable(layout), k1252).exported) continue;
    ++exported_count;
    ExpectRoundTrip(layout, "round " + std::to_string(round));
  }
  // Guards against a test that passes because nearly every table was skipped: at least 101 of the
  // 500 must export.
  EXPECT_GT(exported_count, 100);
}

}  // namespace
}  // namespace deadkeys
