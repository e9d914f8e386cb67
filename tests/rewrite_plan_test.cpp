#include "layout/rewrite_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_reader.h"
#include "layout/layout_image.h"
#include "support/layout_samples.h"

namespace deadkeys {
namespace {

using namespace std::string_literals;

Configuration Parsed(const std::string& text) {
  return ParseConfiguration(text).configuration.value();
}

// Lines 2i-1 and 2i for each group, the results one per base character and the blank.
Configuration FiveGroups(const std::string (&bases)[5], const std::string (&results)[5]) {
  std::vector<std::string> lines;
  for (int group = 0; group < 5; ++group) {
    lines.push_back(bases[group]);
    lines.push_back(results[group]);
  }
  return Parsed(ConfigText(lines));
}

TEST(RewritePlanTest, RefusesWhatTheNextRunCouldNotReadBack) {
  using R = RewriteRefusal;
  const std::string good = MakeLayout(435);
  const std::string common[5] = {"aeiou ", "aeiou ", "aeiou ", "aeiou ", "ao "};
  const std::string results[5] = {"12345a", "12345b", "12345c", "12345d", "12e"};
  std::string zero_dead_key = good;
  zero_dead_key[435 - 7 - 1 + 2] = '\0';  // the third dead key
  struct Case {
    const char* what;
    std::string layout;
    Configuration configuration;
    std::optional<R::Reason> reason;
    int group;
  } cases[] = {
      {"a usual rewrite", good, FiveGroups(common, results), std::nullopt, 0},
      {"no signature", "XS" + good.substr(2), FiveGroups(common, results), R::kNoSignature, 0},
      {"table before position 11", "DS" + std::string(6, 'h') + "\0"s + std::string(10, 'h'),
       FiveGroups(common, results), R::kTableTooEarly, 0},
      {"a group's counts differ", good,
       FiveGroups(common, {"12345a", "1234", "12345c", "12345d", "12e"}), R::kGroupMismatch, 2},
      {"a zero base character", good,
       FiveGroups({"aeiou ", "aeiou ", "ae\0ou "s, "aeiou ", "ao "}, results), R::kTableWouldMove,
       3},
      {"zero results in two groups: the first is named", good,
       FiveGroups(common, {"12345a",
                           "1\0"
                           "345b"s,
                           "1\0"
                           "345c"s,
                           "12345d", "12e"}),
       R::kTableWouldMove, 2},
      {"a zero result among the last ten bytes", good,
       FiveGroups(common, {"12345a", "12345b", "12345c", "12345d", "1\0e"s}), std::nullopt, 0},
      {"a zero dead key: no line is at fault", zero_dead_key, FiveGroups(common, results),
       R::kTableWouldMove, 0},
      {"the size field over a dead key", MakeLayout(18), FiveGroups(common, results),
       R::kDeadKeysWouldChange, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteString image(c.layout);
    RewritePlan plan = PlanRewrite(image, c.configuration, 1);
    ASSERT_EQ(plan.Accepted(), !c.reason);
    if (c.reason) {
      EXPECT_EQ(plan.refusal->reason, *c.reason);
      EXPECT_EQ(plan.refusal->group, c.group);
      continue;
    }
    EXPECT_EQ(FindTableStart(plan.new_image), FindTableStart(image));
    EXPECT_EQ(DeadKeyBytes(plan.new_image, 435), DeadKeyBytes(image, 435));
  }
}

TEST(RewritePlanTest, TooManyEntriesAndTooLongAFileAreRefusedBeforeComposing) {
  const std::string many = std::string(60, 'a') + " ";
  const std::string many_results(61, 'r');
  Configuration big =
      FiveGroups({many, many, many, many, std::string(11, 'a') + " "},
                 {many_results, many_results, many_results, many_results, std::string(12, 'r')});
  EXPECT_EQ(PlanRewrite(ByteString(MakeLayout(435)), big, 1).refusal->reason,
            RewriteRefusal::kTooManyEntries);

  const std::string bases = std::string(49, 'a') + " ";
  const std::string fifty(50, 'r');
  Configuration full =
      FiveGroups({bases, bases, bases, bases, bases}, {fifty, fifty, fifty, fifty, fifty});
  std::string layout = MakeLayout(32767 - 400);
  EXPECT_EQ(PlanRewrite(ByteString(layout), full, 1).refusal->reason, RewriteRefusal::kTooLong);
}

}  // namespace
}  // namespace deadkeys
