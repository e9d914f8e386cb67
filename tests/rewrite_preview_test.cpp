#include "kbdtable/rewrite_preview.h"

#include <gtest/gtest.h>

#include "support/layout_images.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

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
  ASSERT_TRUE(preview.accepted) << preview.refusal;
  EXPECT_EQ(preview.new_image.View(), LayoutFile("\xB4"
                                                 "a\xB4 ` ^ \xA8 ~ ",
                                                 "\xE1\xB4`^\xA8~"));
}

struct Refusal {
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
  EXPECT_EQ(preview.refusal, GetParam().refusal);
}

const std::string kLayout = LayoutFile("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~");

std::string ManyEntries() {
  std::string bases(200, 'a');
  return bases + " \r\n" + std::string(201, 'x') + "\r\n" + bases + " \r\n" +
         std::string(201, 'x') + "\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewritePreviewRefusalTest,
    ::testing::Values(
        Refusal{"NotALayout", "MZ" + kLayout.substr(2), "",
                "the file does not start with \"DS\"; deadkeys refuses it"},
        Refusal{"FewerThanTenLines", kLayout, "a \r\n\xE1\xB4\r\n",
                "the configuration has fewer than ten lines"},
        Refusal{"ShortResultLine", kLayout,
                "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\nn \r\n~\r\n",
                "deadkeys refuses the configuration: lines 9 and 10 do not give one result per "
                "base character and the space bar"},
        Refusal{"TooManyEntries", kLayout, ManyEntries(),
                "the configuration gives more than 255 entries"},
        // The zero result would stand before the last ten bytes, where the next run looks.
        Refusal{
            "ZeroResult", kLayout,
            std::string("aeiou \r\n") + '\0' +
                "2345\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\nabcde \r\n12345~\r\n",
            "deadkeys refuses the configuration: a zero byte in lines 1 and 2 would stand where "
            "the next run looks for the table's start"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
}  // namespace deadkeys
