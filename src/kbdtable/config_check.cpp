/*
 * Checks the bytes of a dead-key configuration file and words what it finds as messages, each with
 * a line number and marked as an error or a warning. The file is split once; rules that concern a
 * line by itself run first, then each base line is checked together with its result line. The
 * position of the base line's first blank ties the two: it is the length the result line must have
 * and the most entries the group can add to a running total. Messages gather in one list, which is
 * sorted by line before it is handed out.
 */
#include "kbdtable/config_check.h"

#include <algorithm>
#include <array>
#include <utility>

#include "config/config_format.h"
#include "config/config_problems.h"
#include "config/utf8_look.h"
#include "kbdtable/config_lines.h"
#include "layout/layout_format.h"
#include "layout/layout_writer.h"
#include "services/text/cp437.h"

namespace deadkeys {

namespace {

using namespace config_format;

std::string Number(std::size_t value) { return std::to_string(value); }

class Checker {
 public:
  Checker(std::string_view file, CodePage code_page)
      : code_page_(code_page), lines_(SplitConfigLines(file, kLines)) {
    // Trailing lines that are not readable leave lines_, so they don't count as lines found. Going
    // backwards, each one replaces the one before it, so the first of them in file order is kept.
    while (!lines_.empty() && !lines_.back().Readable()) {
      mark_only_line_ = lines_.back();
      lines_.pop_back();
    }
  }

  // Once per checker: the messages move out.
  std::vector<CheckMessage> Run() {
    // These look at one line at a time, so they also cover lines whose partner is missing, which
    // the loop over groups never reaches.
    for (const ConfigLine& line : lines_) CheckLineRules(line);
    if (mark_only_line_) CheckLineRules(*mark_only_line_);
    int entries = 0;
    // Must be set before the loop: CheckBaseLine reads it to hold back its own message for each
    // group.
    no_blank_anywhere_ = NoBaseLineHasABlank();
    if (no_blank_anywhere_) Report(BaseLineOf(1), config_problem::NoBaseLineHasItsBlank());
    for (int group = 1; group <= kGroups; ++group) {
      const ConfigLine* base = Line(BaseLineOf(group));
      const ConfigLine* results = Line(ResultLineOf(group));
      // Lines are stored without gaps, so when one is missing all later ones are too. A last base
      // line without its result line has still been checked by then.
      if (!base) break;
      std::size_t blank = CheckBaseLine(*base, group);
      if (!results) break;
      CheckResultLine(*results, group, blank);
      entries = CountEntries(*results, blank, entries);
    }
    // A line past what deadkeys reads gives it all its lines.
    bool lines_run_out = lines_.empty() || !lines_.back().PastWhatIsRead();
    if (lines_.size() < static_cast<std::size_t>(kLines) && lines_run_out) ReportTooFewLines();
    // The checks run by kind, not by line, so the list is out of order here. A stable sort keeps
    // messages on one line in the order they were reported.
    std::stable_sort(messages_.begin(), messages_.end(),
                     [](const CheckMessage& a, const CheckMessage& b) { return a.line < b.line; });
    return std::move(messages_);
  }

 private:
  void Report(int line, std::string text) { messages_.push_back({line, std::move(text)}); }
  void Warn(int line, std::string text) { messages_.push_back({line, std::move(text), false}); }

  // number is 1-based and must be at least 1. The pointer goes into lines_, which nothing changes
  // after the constructor; null means the file has no such line.
  const ConfigLine* Line(int number) const {
    return number <= static_cast<int>(lines_.size()) ? &lines_[number - 1] : nullptr;
  }

  void CheckLineRules(const ConfigLine& line) {
    // What a 0x1A cuts off is reported as what it leaves short.
    if (line.end_of_file_mark) {
      Warn(line.number, config_problem::EndOfFileMark(*line.end_of_file_mark));
    }
    // Measured on the whole line, while the content checks use AsRead().
    if (line.bytes.size() > kLongestLine) {
      // Past what is read, the line's length is not known, nor is anything after it needed.
      Report(line.number, line.PastWhatIsRead()
                              ? config_problem::LineTooLong(kLongestLineRead,
                                                            config_problem::LineLength::kMoreThan)
                              : config_problem::LineTooLong(line.bytes.size(),
                                                            config_problem::LineLength::kExactly));
    }
    if (std::optional<Utf8Sequence> sequence = LooksLikeUtf8(line.AsRead())) {
      ReportUtf8(line, *sequence);
    }
  }

  void ReportUtf8(const ConfigLine& line, const Utf8Sequence& sequence) {
    messages_.push_back({line.number,
                         config_problem::LooksLikeUtf8(line.bytes, sequence) + "; " +
                             config_problem::SaveAsWindows1252(),
                         true, true});
  }

  // All five base lines are there and none has a blank: one cause, said once.
  bool NoBaseLineHasABlank() const {
    // A missing base line gives false, so a file that stops early gets a message for each base
    // line without a blank instead.
    for (int group = 1; group <= kGroups; ++group) {
      const ConfigLine* base = Line(BaseLineOf(group));
      if (!base || FirstBlank(base->AsRead()) != 0) return false;
    }
    return true;
  }

  // Returns the position of the base line's first blank, 0 when it has none.
  std::size_t CheckBaseLine(const ConfigLine& line, int group) {
    std::string_view read = line.AsRead();
    int blank = FirstBlank(read);
    if (blank == 0 && !no_blank_anywhere_) {
      Report(line.number, config_problem::BaseLineWithoutBlank(group));
    }
    std::string_view bases = BaseCharacters(read);
    ReportRepeatedBases(line.number, bases);
    ReportZeroBytes(line.number, bases);
    return static_cast<std::size_t>(blank);
  }

  // One message per line, however many bases repeat: the first repeat and how many follow.
  void ReportRepeatedBases(int line_number, std::string_view bases) {
    // Positions are stored from 1 so that 0 can mean not seen yet, and the first one is never
    // overwritten. In "abaa" the message names position 3 as repeating position 1, and the a at
    // position 4 is counted as 1 more repeat.
    std::array<std::size_t, 256> first_seen{};
    std::size_t repeats = 0;
    std::string first_repeat;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      unsigned char base = static_cast<unsigned char>(bases[i]);
      if (first_seen[base] == 0) {
        first_seen[base] = i + 1;
        continue;
      }
      if (repeats++ == 0) {
        first_repeat = "base character " + DescribeByte(code_page_, base) + " at position " +
                       Number(i + 1) + " repeats position " + Number(first_seen[base]);
      }
    }
    if (repeats == 0) return;
    Warn(line_number, first_repeat + MoreOnTheLine(repeats, "repeat", "repeats") + "; " +
                          config_problem::OnlyTheFirstIsTyped());
  }

  void ReportZeroBytes(int line_number, std::string_view used) {
    std::size_t first = used.find('\0');
    if (first == std::string_view::npos) return;
    std::size_t zeros = static_cast<std::size_t>(std::count(used.begin(), used.end(), '\0'));
    // The rewrite refuses a zero byte where the next run would take it for the marker.
    Warn(line_number,
         config_problem::ZeroByte(first + 1, MoreOnTheLine(zeros, "zero byte", "zero bytes")));
  }

  // " (and 3 more repeats on this line)" when a problem occurs more than once on a line.
  static std::string MoreOnTheLine(std::size_t count, const char* one, const char* several) {
    if (count < 2) return "";
    // count includes the occurrence already named: 2 gives "1 more" with the singular, 4 gives "3
    // more" with the plural.
    return " (and " + Number(count - 1) + " more " + (count == 2 ? one : several) +
           " on this line)";
  }

  void CheckResultLine(const ConfigLine& line, int group, std::size_t blank) {
    std::string_view read = line.AsRead();
    // With five base characters the blank is at position 6, and the result line needs 6 bytes: one
    // per base and one for the space bar. A blank of 0 means there is no length to compare with,
    // and neither message is given.
    if (read.size() < blank) {
      Report(line.number, config_problem::ResultLineTooShort(group, read.size(), blank));
    } else if (blank > 0 && line.bytes.size() > blank && !line.PastWhatIsRead()) {
      // One character typed in UTF-8 into an 8-bit file makes its line one byte too long.
      Warn(line.number, config_problem::ResultLineTooLong(group, line.bytes.size(), blank));
    }
    ReportZeroBytes(line.number, read.substr(0, blank));
  }

  int CountEntries(const ConfigLine& results, std::size_t blank, int entries_before) {
    // With the blank at 6, a result line of 4 bytes adds 4 entries and one of 9 adds 6; a group
    // without a blank adds none.
    int entries = entries_before + static_cast<int>(std::min(blank, results.AsRead().size()));
    // The total never falls, so this holds for one line at most: the one with the first entry over
    // the limit.
    if (entries_before <= layout_format::kMaxEntries && entries > layout_format::kMaxEntries) {
      first_line_past_limit_ = results.number;
    }
    // Held back until the last result line so that the message can give the total of all groups,
    // though it is placed on the line where the limit was passed.
    if (results.number == kLines && entries > layout_format::kMaxEntries) {
      Report(first_line_past_limit_,
             config_problem::TooManyEntries(entries, layout_format::kMaxEntries) + " (the " +
                 Number(layout_format::kMaxEntries + 1) + "th is on this line)");
    }
    return entries;
  }

  void ReportTooFewLines() {
    int count = static_cast<int>(lines_.size());
    Report(std::max(count, 1), config_problem::TooFewLines(count));
    for (const ConfigLine& line : lines_) {
      std::size_t feed = line.bytes.find('\n');
      if (feed == std::string::npos) continue;
      Report(line.number, "line feed at position " + Number(feed + 1) + ": " +
                              config_problem::LineFeedsDoNotEndLines());
      // One line feed message is enough for the file: the first line that holds one gets it.
      break;
    }
  }

  CodePage code_page_;
  std::vector<ConfigLine> lines_;
  // Set when trailing lines were taken off lines_; it still goes through CheckLineRules.
  std::optional<ConfigLine> mark_only_line_;
  std::vector<CheckMessage> messages_;
  int first_line_past_limit_ = 0;
  bool no_blank_anywhere_ = false;
};

}  // namespace

std::vector<CheckMessage> CheckConfigurationFile(std::string_view file, CodePage code_page) {
  return Checker(file, code_page).Run();
}

// The result points into messages and is good only while that vector lives unchanged; null when it
// holds warnings only or nothing. After a check, the first error is the one with the lowest line
// number.
const CheckMessage* FirstError(const std::vector<CheckMessage>& messages) {
  auto error = std::find_if(messages.begin(), messages.end(),
                            [](const CheckMessage& message) { return message.error; });
  return error == messages.end() ? nullptr : &*error;
}

// Appends "name:3: text" to what out already holds, with no line end.
void AppendCheckMessage(std::string& out, std::string_view file_name, const CheckMessage& message) {
  out.append(file_name).append(":").append(std::to_string(message.line)).append(": ");
  out.append(message.text);
}

}  // namespace deadkeys
