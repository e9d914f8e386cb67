#include "layout/refusal_wording.h"

#include "config/config_format.h"
#include "layout/layout_format.h"

namespace deadkeys {

namespace {

std::string Lines(int group) {
  return "lines " + std::to_string(config_format::BaseLineOf(group)) + " and " +
         std::to_string(config_format::ResultLineOf(group));
}

}  // namespace

std::string DescribeRefusal(const RewriteRefusal& refusal) {
  switch (refusal.reason) {
    case RewriteRefusal::kTooLarge:
      return "the file is larger than " + std::to_string(layout_format::kMaxFileLength) + " bytes";
    case RewriteRefusal::kTooFewLines:
      return "the configuration has fewer than ten lines";
    case RewriteRefusal::kOtherVersion:
      return "the table starts at byte " + std::to_string(refusal.table_start) + ", where the " +
             refusal.keyboard->name + " layout has it at byte " +
             std::to_string(refusal.keyboard->table_start) + " (another version of the file)";
    case RewriteRefusal::kNoSignature:
      return "the file does not start with \"DS\"";
    case RewriteRefusal::kTableTooEarly:
      return "no composition table: no zero byte marks one far enough into the file";
    case RewriteRefusal::kGroupMismatch:
      return Lines(refusal.group) + " do not give one result per base character and the space bar";
    case RewriteRefusal::kTooManyEntries:
      return "the configuration gives more than " + std::to_string(layout_format::kMaxEntries) +
             " entries";
    case RewriteRefusal::kTooLong:
      return "the new layout would pass " + std::to_string(layout_format::kMaxFileLength) +
             " bytes";
    case RewriteRefusal::kTableWouldMove:
      return (refusal.group ? "a zero byte in " + Lines(refusal.group)
                            : std::string("a zero dead key")) +
             " would stand where the next run looks for the table's start";
    case RewriteRefusal::kDeadKeysWouldChange:
      return "the table starts so early that the new size field would overwrite a dead key";
  }
  return "the rewrite is refused";
}

}  // namespace deadkeys
