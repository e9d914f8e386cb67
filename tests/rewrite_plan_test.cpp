/*
 * Checks PlanRewrite, which either refuses a rewrite with the facts it found or gives the new
 * image. Scripted inputs supply the configuration and the answer to the version question, and log
 * each request, so the tests can pin the order of the checks as well as their outcome. Refusals
 * are compared whole: a fact the planner fills in without need fails a test just as a missing one
 * does.
 */
#include "layout/rewrite_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/config_reader.h"
#include "layout/known_layouts.h"
#include "layout/layout_image.h"
#include "support/layout_samples.h"

namespace deadkeys {

// The facts a failed comparison shows.
void PrintTo(const RewriteRefusal& r, std::ostream* out) {
  *out << "{reason " << r.reason << ", group " << r.group << ", length " << r.length
       << ", found_start '" << r.found_start << "', lines found " << r.shortfall.lines_found
       << ", table_start " << r.table_start << ", keyboard "
       << (r.keyboard ? r.keyboard->name : "none") << ", entries " << r.entries << ", blank "
       << r.blank << ", result_length " << r.result_length << ", line " << r.line << ", position "
       << r.position << ", no blank anywhere " << r.no_base_line_has_a_blank << ", long line "
       << (r.long_line
               ? std::to_string(r.long_line->line) + " of " + std::to_string(r.long_line->length) +
                     (r.long_line->whole ? "" : " or more")
               : "none")
       << "}";
}

namespace {

using namespace std::string_literals;
using R = RewriteRefusal;

// A reference, not a copy, so that &kSpanish is the address of the element in kKnownLayouts
// itself.
const KnownLayout& kSpanish = kKnownLayouts[0];

// The plan's inputs as a script: the configuration to give, the answer to give, and what was
// asked, in order.
class ScriptedInputs final : public RewriteInputs {
 public:
  // The answer defaults to true so that tests about later checks get past the version question.
  explicit ScriptedInputs(std::string configuration, bool answer = true)
      : configuration_(std::move(configuration)), answer_(answer) {}

  ConfigurationRead ReadConfiguration() override {
    // Logged before parsing, so a configuration that turns out too short still counts as asked
    // for.
    asked.push_back("configuration");
    return ParseConfiguration(configuration_);
  }
  bool RewriteOtherVersion(int table_start, const KnownLayout& keyboard) override {
    // The tests compare this text literally, for example "version 440 for Spanish".
    asked.push_back("version " + std::to_string(table_start) + " for " + keyboard.name);
    return answer_;
  }

  std::vector<std::string> asked;

 private:
  std::string configuration_;
  bool answer_;
};

// Lines 2i-1 and 2i for each group, the results one per base character and the blank.
std::string FiveGroups(const std::string (&bases)[5], const std::string (&results)[5]) {
  std::vector<std::string> lines;
  for (int group = 0; group < 5; ++group) {
    lines.push_back(bases[group]);
    lines.push_back(results[group]);
  }
  return ConfigText(lines);
}

RewritePlan Plan(const std::string& layout, ScriptedInputs& inputs,
                 const KnownLayout& keyboard = kSpanish) {
  // The length travels beside the bytes because a file may be longer than a ByteString can hold.
  return PlanRewrite({static_cast<std::int64_t>(layout.size()), ByteString(layout)}, keyboard,
                     inputs);
}

// A refusal with the facts a case expects.
R Refusal(R::Reason reason, int table_start, int group = 0) {
  R refusal(reason);
  refusal.table_start = table_start;
  refusal.group = group;
  return refusal;
}

// Line and position count from 1. All three zero means the zero byte is a dead key, which comes
// from the layout and not from a configuration line.
R ZeroIn(int group, int line, int position) {
  R refusal = Refusal(R::kTableWouldMove, 435, group);
  refusal.line = line;
  refusal.position = position;
  return refusal;
}

// blank is the position of the first blank in the base line, 0 if it has none; then result_length
// is 0 as well, however long the result line is. "aeiou " with results "1234" gives blank 6 and
// length 4.
R Mismatch(int group, int blank, int result_length) {
  R refusal = Refusal(R::kGroupMismatch, 435, group);
  refusal.blank = blank;
  refusal.result_length = result_length;
  return refusal;
}

// With no blank in any base line, group 1 is the one named and the flag tells this from a single
// bad line.
R Stripped() {
  R refusal = Mismatch(1, 0, 0);
  refusal.no_base_line_has_a_blank = true;
  return refusal;
}

// Adds the long line to a mismatch: a blank beyond the reader's cut looks like no blank at all,
// and this fact tells the two apart.
R LongLineFirst(R refusal, LongLine line) {
  refusal.long_line = line;
  return refusal;
}

TEST(RewritePlanTest, RefusesWhatTheNextRunCouldNotReadBackWithTheFactsFound) {
  const std::string good = MakeLayout(435);
  const std::string common[5] = {"aeiou ", "aeiou ", "aeiou ", "aeiou ", "ao "};
  const std::string results[5] = {"12345a", "12345b", "12345c", "12345d", "12e"};
  std::string zero_dead_key = good;
  // The first dead key is at position 435 - 7 = 428, index 427, so the third is at index 429.
  zero_dead_key[435 - 7 - 1 + 2] = '\0';  // the third dead key
  R no_signature(R::kNoSignature);
  no_signature.found_start = "XS";
  // A zero among the new entries matters only before the last ten bytes, since the next search for
  // the table start would stop after it. The 27 results end the file: a zero in group 2 lies well
  // before that tail and is refused, while the middle one of the last three is accepted. With the
  // table at 18, the dead keys stand at 11 to 15, so the size field at 13 and 14 would overwrite
  // two of them.
  struct Case {
    const char* what;
    std::string layout;
    std::string configuration;
    std::optional<R> refusal;
  } cases[] = {
      {"a usual rewrite", good, FiveGroups(common, results), std::nullopt},
      {"no signature", "XS" + good.substr(2), FiveGroups(common, results), no_signature},
      {"table before position 11", "DS" + std::string(6, 'h') + "\0"s + std::string(10, 'h'),
       FiveGroups(common, results), Refusal(R::kTableTooEarly, 10)},
      {"a base line without a blank", good,
       FiveGroups({"aeiou ", "aeiou", "aeiou ", "aeiou ", "ao "}, results), Mismatch(2, 0, 0)},
      {"a short result line", good,
       FiveGroups(common, {"12345a", "1234", "12345c", "12345d", "12e"}), Mismatch(2, 6, 4)},
      {"no base line with a blank", good,
       FiveGroups({"aeiou", "aeiou", "aeiou", "aeiou", "ao"}, results), Stripped()},
      {"a base line of 273 bytes, its blank past the reader's cut", good,
       FiveGroups({std::string(272, 'a') + " ", "aeiou ", "aeiou ", "aeiou ", "ao "}, results),
       LongLineFirst(Mismatch(1, 0, 0), {1, 273, true})},
      {"a zero base character", good,
       FiveGroups({"aeiou ", "aeiou ", "ae\0ou "s, "aeiou ", "ao "}, results), ZeroIn(3, 5, 3)},
      {"zero results in two groups: the first is named", good,
       FiveGroups(common, {"12345a",
                           "1\0"
                           "345b"s,
                           "1\0"
                           "345c"s,
                           "12345d", "12e"}),
       ZeroIn(2, 4, 2)},
      {"a zero result before a zero base of the same group: the base line comes first", good,
       FiveGroups({"aeiou ", "aei\0u "s, "aeiou ", "aeiou ", "ao "}, {"12345a",
                                                                      "\0"
                                                                      "2345b"s,
                                                                      "12345c", "12345d", "12e"}),
       ZeroIn(2, 3, 4)},
      {"a zero result among the last ten bytes", good,
       FiveGroups(common, {"12345a", "12345b", "12345c", "12345d", "1\0e"s}), std::nullopt},
      {"a zero dead key: no line is at fault", zero_dead_key, FiveGroups(common, results),
       ZeroIn(0, 0, 0)},
      {"the size field over a dead key", MakeLayout(18), FiveGroups(common, results),
       Refusal(R::kDeadKeysWouldChange, 18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedInputs inputs(c.configuration);
    RewritePlan plan = Plan(c.layout, inputs);
    // Must stop the test on a mismatch, since the next step dereferences plan.refusal.
    ASSERT_EQ(plan.Accepted(), !c.refusal);
    if (c.refusal) {
      EXPECT_EQ(*plan.refusal, *c.refusal);
      // A refused plan has no new image to check.
      continue;
    }
    ByteString image(c.layout);
    EXPECT_EQ(plan.table_start, 435);
    EXPECT_EQ(plan.entries_before, 4);
    // Four groups of 5 + 1 entries and one of 2 + 1.
    EXPECT_EQ(plan.entries, 27);
    // The next run must find the same table start and dead keys in the file this one writes.
    EXPECT_EQ(FindTableStart(plan.new_image), FindTableStart(image));
    EXPECT_EQ(DeadKeyBytes(plan.new_image, 435), DeadKeyBytes(image, 435));
  }
}

TEST(RewritePlanTest, TooManyEntriesAndTooLongAFileAreRefusedBeforeComposing) {
  // 4 * 61 + 12 = 256 entries, one more than the count byte can hold.
  const std::string many = std::string(60, 'a') + " ";
  const std::string many_results(61, 'r');
  ScriptedInputs big(
      FiveGroups({many, many, many, many, std::string(11, 'a') + " "},
                 {many_results, many_results, many_results, many_results, std::string(12, 'r')}));
  R too_many = Refusal(R::kTooManyEntries, 435);
  too_many.entries = 256;
  EXPECT_EQ(Plan(MakeLayout(435), big).refusal, too_many);

  const std::string bases = std::string(49, 'a') + " ";
  const std::string fifty(50, 'r');
  // 5 * 50 = 250 entries pass the count limit, so the length check is reached. The table is not at
  // 435 either, so the default answer is needed to get that far.
  ScriptedInputs full(
      FiveGroups({bases, bases, bases, bases, bases}, {fifty, fifty, fifty, fifty, fifty}));
  R too_long = Refusal(R::kTooLong, 32767 - 400);
  // The bytes before the table plus three for each entry: 32366 + 750 = 33116, over 32767.
  too_long.length = 32767 - 400 - 1 + 3 * 250;
  EXPECT_EQ(Plan(MakeLayout(32767 - 400), full).refusal, too_long);
}

// The order of the checks decides which failure a run reports and what it has asked by then.
TEST(RewritePlanTest, AsksForTheConfigurationAndTheVersionAtTheirPlaceInTheOrder) {
  const std::string config = CommonConfig();
  R too_large(R::kTooLarge);
  too_large.length = 40000;
  R no_signature(R::kNoSignature);
  no_signature.found_start = "D";
  R short_file(R::kTooFewLines);
  // The first field is the number of lines found, matching the seven lines of the short
  // configuration below.
  short_file.shortfall = {7, false, false, {}};
  R other = Refusal(R::kOtherVersion, 440);
  other.keyboard = &kSpanish;
  // In the case with ten zeros at the end, all of them lie in the ignored tail, so the table start
  // is 1. The version question comes first and is accepted; only then is the start refused as too
  // early.
  struct Case {
    const char* what;
    std::string layout;  // "big": 40000 bytes
    std::string configuration;
    bool answer;
    std::vector<std::string> asked;
    std::optional<R> refusal;
  } cases[] = {
      {"too large: nothing is asked", "big", config, true, {}, too_large},
      {"no signature: nothing is asked", "D", config, true, {}, no_signature},
      {"the configuration read after the signature",
       MakeLayout(435),
       ConfigText({"a ", "x", "a ", "x", "a ", "x", "a "}),
       true,
       {"configuration"},
       short_file},
      {"the question after the configuration, refused",
       MakeLayout(440),
       config,
       false,
       {"configuration", "version 440 for Spanish"},
       other},
      {"the question before the table's own checks",
       "DS" + std::string(30, 'h') + std::string(10, '\0'),
       config,
       true,
       {"configuration", "version 1 for Spanish"},
       Refusal(R::kTableTooEarly, 1)},
      {"no question where the table is expected",
       MakeLayout(435),
       config,
       false,
       {"configuration"},
       std::nullopt},
      {"an accepted question goes on",
       MakeLayout(440),
       config,
       true,
       {"configuration", "version 440 for Spanish"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedInputs inputs(c.configuration, c.answer);
    // The image is empty here, so a signature check made before the length check would show up as
    // another refusal.
    RewritePlan plan = c.layout == "big" ? PlanRewrite({40000, ByteString()}, kSpanish, inputs)
                                         : Plan(c.layout, inputs);
    // The log is compared for refused plans too: an extra question before a refusal is a failure.
    EXPECT_EQ(inputs.asked, c.asked);
    EXPECT_EQ(plan.refusal, c.refusal);
  }
}

}  // namespace
}  // namespace deadkeys
