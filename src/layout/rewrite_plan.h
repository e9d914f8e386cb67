// Every check that must pass before a layout file is rewritten, in the one order every writer
// makes them, and the new file's bytes when they all pass. The plan reads nothing itself: what
// it needs along the way (the configuration, the answer to the version question) it asks of
// its caller when it gets there, so a reader that fails, fails at its place in the order.
// Whoever writes a layout asks here first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "config/config_reader.h"
#include "config/configuration.h"
#include "layout/known_layouts.h"
#include "layout/layout_image.h"
#include "services/files/files.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// Why the plan refused, with the facts its report tells (each reason fills its own).
struct RewriteRefusal {
  enum Reason {
    kTooLarge,             // the layout file is longer than the program reads
    kNoSignature,          // the file does not start with "DS"
    kTooFewLines,          // the configuration ends before its tenth line
    kOtherVersion,         // the table starts elsewhere than the chosen layout's, not confirmed
    kTableTooEarly,        // no marker far enough into the file for the dead keys
    kGroupMismatch,        // group: its base line and its result line give different counts
    kTooManyEntries,       // more than 255 results
    kTooLong,              // the new file would pass 32767 bytes
    kTableWouldMove,       // a zero byte the new table holds would be taken for its marker
    kDeadKeysWouldChange,  // the new size field would overwrite a dead key
  };
  explicit RewriteRefusal(Reason why) : reason(why) {}

  Reason reason;
  // The group (1..5) whose two lines cause it; 0 when no group does.
  int group = 0;

  std::int64_t length = 0;                // kTooLarge: the layout file's; kTooLong: the new file's
  std::string found_start;                // kNoSignature: the file's first bytes, at most two
  ConfigurationShortfall shortfall;       // kTooFewLines
  int table_start = 0;                    // where the table starts, from kOtherVersion on
  const KnownLayout* keyboard = nullptr;  // kOtherVersion: the layout chosen
  int entries = 0;                        // kTooManyEntries: the results the configuration gives
  int blank = 0;          // kGroupMismatch: the base line's first blank, 0 when it has none
  int result_length = 0;  // kGroupMismatch with a blank: the result line's bytes, too few
  int line = 0;           // kTableWouldMove: the line holding the zero byte, 0 for a zero dead key
  int position = 0;       // kTableWouldMove: the zero byte's position in that line
  // kGroupMismatch: none of the five base lines has a blank, so none can end its bases (and
  // no line over the reader's limit moved other lines into their places).
  bool no_base_line_has_a_blank = false;
  // Once the configuration is read: its first line longer than the reader keeps, whose rest
  // was read as the lines after it (and so is the likely cause of a refusal it comes before).
  std::optional<LongLine> long_line;

  // The refusals of a layout file's own checks, for a report of the file that tells its
  // problems as the plan would.
  static RewriteRefusal TooLarge(std::int64_t file_size);
  static RewriteRefusal NoSignature(const ByteString& image);
  static RewriteRefusal TableTooEarly(int table_start);
  // A configuration that ends before its tenth line, as the reading fell short.
  static RewriteRefusal TooFewLines(const ConfigurationShortfall& shortfall);

  bool operator==(const RewriteRefusal&) const = default;
};

// What the plan asks of its caller, each at its place in the order.
class RewriteInputs {
 public:
  // The configuration, asked once the layout file has passed its own checks. A reader that
  // fails raises its error from here.
  virtual ConfigurationRead ReadConfiguration() = 0;
  // The version rule: whether to rewrite a table that starts at table_start, not where the
  // chosen layout has it (deadkeys asks the user; kbdtable is told by a flag).
  virtual bool RewriteOtherVersion(int table_start, const KnownLayout& keyboard) = 0;

 protected:
  ~RewriteInputs() = default;
};

// Inputs a caller has at hand: a configuration file's bytes and a version rule fixed in
// advance. The bytes must outlive the inputs.
class GivenRewriteInputs final : public RewriteInputs {
 public:
  GivenRewriteInputs(std::string_view configuration_file, bool rewrite_other_version)
      : configuration_file_(configuration_file), rewrite_other_version_(rewrite_other_version) {}
  ConfigurationRead ReadConfiguration() override;
  bool RewriteOtherVersion(int, const KnownLayout&) override { return rewrite_other_version_; }

 private:
  std::string_view configuration_file_;
  bool rewrite_other_version_;
};

// Inputs read as the program reads them: the configuration from the file opened as
// file_number (closed once read; fewer than ten lines raise 62), the version rule asked of
// confirm when the plan comes to it.
class FileRewriteInputs final : public RewriteInputs {
 public:
  FileRewriteInputs(FileServices& files, int file_number, std::function<bool()> confirm)
      : files_(files), file_number_(file_number), confirm_(std::move(confirm)) {}
  ConfigurationRead ReadConfiguration() override;
  bool RewriteOtherVersion(int, const KnownLayout&) override { return confirm_(); }

 private:
  FileServices& files_;
  int file_number_;
  std::function<bool()> confirm_;
};

struct RewritePlan {
  std::optional<RewriteRefusal> refusal;
  int table_start = 0;     // once found
  int entries_before = 0;  // the old table's count, once its start has passed the checks
  int entries = 0;         // the new table's, once the configuration is read
  ByteString new_image;    // when there is no refusal

  bool Accepted() const { return !refusal; }
};

// The rewrite of the layout file for keyboard (the layout the user chose: its table start is
// the one expected, its choice sets the size field). The new image is accepted only when the
// program's own rules read it back with the same table start and dead keys. It is built on the
// old image: move the layout in where it is not needed after.
RewritePlan PlanRewrite(LayoutFile layout, const KnownLayout& keyboard, RewriteInputs& inputs);

}  // namespace deadkeys
