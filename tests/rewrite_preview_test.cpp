/*
 * Checks the preview of a rewrite: the list of compositions that would change, the image that
 * would be written, and the wording of each refusal. Layouts are built from pairs and results and
 * decoded into a table, which then goes to the comparison or, with a configuration text, to
 * PreviewRewrite.
 */
#include "kbdtable/rewrite_preview.h"

#include <gtest/gtest.h>

#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

// Result i belongs to the two bytes of pair i, so results must hold half as many bytes as pairs.
CompositionTable Table(const std::string& pairs, const std::string& results) {
  return DecodeCompositionTable(LayoutFile(pairs, results));
}

TEST(RewritePreviewTest, ListsAddedChangedAndRemovedCompositionsInTableOrder) {
  CompositionTable old_table = Table(
      "\xB4"
      "a\xB4"
      "e` ^ \xA8 ~n~ ",
      "\xE1\xE9`^\xA8\xF1~");
  // a changes, e goes, y comes, and a repeated y under acute is never typed.
  CompositionTable new_table = Table(
      "\xB4"
      "a\xB4y\xB4y` ^ \xA8 ~n~ ",
      "\xE0\xFDZ`^\xA8\xF1~");
  // The input is in Windows-1252 and the lines come out in UTF-8, so \xE0 is expected as \xC3\xA0.
  // Unchanged entries such as ~n are not listed. For the repeated y the first entry counts, so its
  // result Z must not appear.
  EXPECT_EQ(DescribeCompositionChanges(old_table, new_table, CodePage::kWindows1252),
            (std::vector<std::string>{"changed: \xC2\xB4 a gives \xC3\xA0 (was \xC3\xA1)",
                                      "added:   \xC2\xB4 y gives \xC3\xBD",
                                      "removed: \xC2\xB4 e (gave \xC3\xA9)"}));
}

TEST(RewritePreviewTest, ComputesTheFileTheProgramWouldWrite) {
  CompositionTable layout = Table("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~");
  RewritePreview preview =
      PreviewRewrite(layout, "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                     kKnownLayouts.front(), true);
  // Stops here on a refusal and shows its text, since the image would mean nothing.
  ASSERT_TRUE(preview.accepted) << preview.refusal;
  // The whole image is compared, so the count and size field must also fit the six new entries.
  EXPECT_EQ(preview.new_image.View(), LayoutFile("\xB4"
                                                 "a\xB4 ` ^ \xA8 ~ ",
                                                 "\xE1\xB4`^\xA8~"));
}

struct Refusal {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string layout;
  std::string configuration;
  const char* refusal;
};

class RewritePreviewRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RewritePreviewRefusalTest, SaysWhyTheProgramWouldNotRewrite) {
  RewritePreview preview = PreviewRewrite(DecodeCompositionTable(GetParam().layout),
                                          GetParam().configuration, kKnownLayouts.front(), true);
  EXPECT_FALSE(preview.accepted);
  // The message is pinned word for word, so a change of wording needs a change here.
  EXPECT_EQ(preview.refusal, GetParam().refusal);
}

const std::string kLayout = LayoutFile("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~");

// The layout with its third dead key a zero byte: the new pairs would hold it.
std::string ZeroDeadKeyLayout() {
  std::string layout = kLayout;
  // Index 429 is the third of the five dead keys, which start at position 428 when the table
  // starts at 435.
  layout[435 - 7 - 1 + 2] = '\0';
  return layout;
}

std::string ManyEntries() {
  // Groups 1 and 2 give 200 + 1 entries each and the other three one each, 405 in all. The result
  // lines match in length, so no group mismatch is reported first.
  std::string bases(200, 'a');
  return bases + " \r\n" + std::string(201, 'x') + "\r\n" + bases + " \r\n" +
         std::string(201, 'x') + "\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
}

// The first two cases pass an empty configuration, since size and signature are refused before it
// matters. In ZeroResult the long fifth group is needed: the results number 6 + 1 + 1 + 1 + 6 =
// 15, which puts the zero 15 bytes from the end. With a single result in group 5 it would be the
// tenth from the end, inside the tail that the search ignores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewritePreviewRefusalTest,
    ::testing::Values(
        Refusal{"TooLarge", kLayout + std::string(40000 - kLayout.size(), 'z'), "",
                "the file has 40 000 bytes; a layout file holds at most 32 767"},
        Refusal{"NotALayout", "MZ" + kLayout.substr(2), "",
                "the file does not start with \"DS\" (44 53): its first two bytes are 4D 5A"},
        Refusal{"FewerThanTenLines", kLayout, "a \r\n\xE1\xB4\r\n",
                "deadkeys refuses the configuration: the file ends after line 2; it needs ten, a "
                "base line and a result line for each of the five dead keys (a line ends at a "
                "carriage return)"},
        Refusal{"ShortResultLine", kLayout,
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\nn \r\n~\r\n",
                "deadkeys refuses the configuration: lines 9 and 10: the result line for dead key "
                "5 has 1 byte; the blank of its base line is at position 2, so it needs 2"},
        Refusal{"TooManyEntries", kLayout, ManyEntries(),
                "the configuration gives 405 entries; a layout holds at most 255"},
        // The zero result would stand before the last ten bytes, where the next run looks.
        Refusal{
            "ZeroResult", kLayout,
            std::string("aeiou \r\n") + '\0' +
                "2345\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\nabcde \r\n12345~\r\n",
            "deadkeys refuses the configuration: line 2: zero byte at position 1; it would move "
            "the table's marker on the next run"},
        // No line is at fault.
        Refusal{"ZeroDeadKey", ZeroDeadKeyLayout(),
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n",
                "deadkeys refuses the rewrite: a zero dead key would stand where the next run "
                "looks for the table's start"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
}  // namespace deadkeys
