#include "layout/refusal_wording.h"

#include "config/config_format.h"
#include "config/config_problems.h"
#include "layout/layout_format.h"
#include "services/text/hex.h"

namespace deadkeys {

namespace {

using layout_format::kMaxFileLength;

std::string Number(long long value) { return std::to_string(value); }

// 32767 as "32 767", as a file's size is written for people.
std::string Grouped(long long value) {
  std::string digits = Number(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return grouped;
}

std::string Lines(int group) {
  return "lines " + Number(config_format::BaseLineOf(group)) + " and " +
         Number(config_format::ResultLineOf(group));
}

std::string FoundStart(const std::string& start) {
  if (start.empty()) return "it is empty";
  return (start.size() == 1 ? "its one byte is " : "its first two bytes are ") + HexBytes(start);
}

std::string GroupMismatch(const RewriteRefusal& refusal) {
  if (refusal.blank == 0) return config_problem::BaseLineWithoutBlank(refusal.group);
  return config_problem::ResultLineTooShort(refusal.group,
                                            static_cast<std::size_t>(refusal.result_length),
                                            static_cast<std::size_t>(refusal.blank));
}

}  // namespace

std::string RefusalWords::Sentence() const {
  return place.empty() ? reason : place + ": " + reason;
}

RefusalWords DescribeRefusal(const RewriteRefusal& refusal) {
  switch (refusal.reason) {
    case RewriteRefusal::kTooLarge:
      return {"", "the file has " + Grouped(refusal.length) +
                      " bytes; a layout file holds at most " + Grouped(kMaxFileLength)};
    case RewriteRefusal::kNoSignature:
      return {"", "the file does not start with \"" + std::string(layout_format::kSignature) +
                      "\" (" + HexBytes(layout_format::kSignature) +
                      "): " + FoundStart(refusal.found_start)};
    case RewriteRefusal::kTooFewLines:
      return {"", config_problem::EndsEarly(refusal.shortfall), true};
    case RewriteRefusal::kOtherVersion:
      return {"", "its composition table starts at position " + Number(refusal.table_start) +
                      ", not at " + Number(refusal.keyboard->table_start) + " as in the " +
                      refusal.keyboard->name + " layout"};
    case RewriteRefusal::kTableTooEarly:
      return {"",
              "no zero byte marks a composition table far enough into the file: it would "
              "start at position " +
                  Number(refusal.table_start) +
                  ", too early for the dead keys and the size field before it (" +
                  Number(layout_format::kLowestTableStart) + " at the earliest)"};
    case RewriteRefusal::kGroupMismatch:
      if (refusal.no_base_line_has_a_blank) {
        return {"", config_problem::NoBaseLineHasItsBlank(), true};
      }
      return {Lines(refusal.group), GroupMismatch(refusal), true};
    case RewriteRefusal::kTooManyEntries:
      return {"", config_problem::TooManyEntries(refusal.entries, layout_format::kMaxEntries),
              true};
    case RewriteRefusal::kTooLong:
      return {"", "the new layout would have " + Grouped(refusal.length) +
                      " bytes; a layout file holds at most " + Grouped(kMaxFileLength)};
    case RewriteRefusal::kTableWouldMove:
      if (refusal.line == 0) {
        return {"", "a zero dead key would stand where the next run looks for the table's start"};
      }
      return {"line " + Number(refusal.line),
              config_problem::ZeroByte(static_cast<std::size_t>(refusal.position), ""), true};
    case RewriteRefusal::kDeadKeysWouldChange:
      return {"", "the table starts so early that the new size field would overwrite a dead key"};
  }
  return {"", "the rewrite is refused"};
}

std::optional<RefusalWords> DescribeLongLine(const RewriteRefusal& refusal) {
  if (!refusal.long_line || !DescribeRefusal(refusal).configuration) return std::nullopt;
  return DescribeLongLine(*refusal.long_line);
}

RefusalWords DescribeLongLine(const LongLine& line) {
  using config_problem::LineLength;
  return {"line " + Number(line.line),
          config_problem::LineTooLong(line.length,
                                      line.whole ? LineLength::kExactly : LineLength::kAtLeast),
          true};
}

}  // namespace deadkeys
