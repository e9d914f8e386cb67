/*
 * Converts a configuration to UTF-8 text for editing and back to code page bytes.
 * ConfigurationToDraft works byte by byte, while DraftReader gathers one line at a time and adds
 * it to the output only after UncarriedBytes finds no fault in it. The first error ends the
 * reading, and no bytes are returned with it. Both directions share the escapes, so what Escape
 * writes ReadEscape has to accept.
 */
#include "kbdtable/utf8_draft.h"

#include <climits>
#include <vector>

#include "config/utf8_look.h"
#include "kbdtable/config_lines.h"
#include "services/text/hex.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

constexpr char kBackslash = '\\';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kEscapeHint = "write a backslash as \\\\ and a byte as \\xHH";

// These would be invisible or break up the draft's lines if written as they are; bytes from 0x80
// up are left to the code page.
bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string Escape(unsigned char byte) {
  std::string text = "\\x";
  AppendHexDigits(text, byte);
  return text;
}

std::string LineRuleText(LineRuleFault fault) {
  switch (fault) {
    case LineRuleFault::kEndOfFileMark:
      return "byte 0x1A would end the configuration file here; a configuration cannot hold it";
    case LineRuleFault::kCarriageReturn:
      return "byte 0x0D (carriage return) would end the line here; a line holds one only right "
             "after a line feed (\\x0A)";
    case LineRuleFault::kLeadingLineFeed:
      return "byte 0x0A (line feed) at the start of a line would be skipped with the line end "
             "before it";
    case LineRuleFault::kTrailingLineFeed:
      return "byte 0x0A (line feed) at the end of a line would keep the line end from ending "
             "it; put any character after it";
  }
  return "";
}

// Serves one draft only, since Read moves the bytes out. Put keeps line_ and columns_ the same
// length, which EndLine relies on to place an error.
class DraftReader {
 public:
  DraftReader(std::string_view draft, CodePage code_page) : draft_(draft), code_page_(code_page) {}

  EncodedDraft Read() {
    if (draft_.starts_with(kByteOrderMark)) next_ = kByteOrderMark.size();
    // Each pass moves next_ on or sets error_, so the loop ends.
    while (next_ < draft_.size() && !error_) {
      unsigned char byte = static_cast<unsigned char>(draft_[next_]);
      if (byte == '\n') {
        EndLine(1);
      } else if (byte == '\r' && next_ + 1 < draft_.size() && draft_[next_ + 1] == '\n') {
        EndLine(2);
      } else if (byte == kBackslash) {
        ReadEscape();
      } else if (byte < 0x80) {
        // A carriage return without a line feed after it also lands here; the line rules judge it
        // in EndLine.
        Put(byte, 1);
      } else {
        ReadCharacter();
      }
    }
    // A last line without a line end still counts.
    if (!error_ && !line_.empty()) EndLine(0);
    if (error_) return {"", error_};
    return {std::move(bytes_), std::nullopt};
  }

 private:
  // length: the draft's bytes that give the byte; columns: the characters they make.
  void Put(unsigned char byte, std::size_t length, int columns = 1) {
    // One byte goes in, whatever it took in the draft: é has length 2 and 1 column, while \x41 has
    // length 4 and 4 columns.
    line_ += static_cast<char>(byte);
    columns_.push_back(column_);
    next_ += length;
    column_ += columns;
  }

  void Fail(int column, std::string text) {
    error_ = DraftError{line_number_, column, std::move(text)};
  }

  void ReadCharacter() {
    char32_t character = 0;
    int length = Utf8SequenceAt(draft_, next_, &character);
    if (length == 0) {
      Fail(column_, "invalid UTF-8 (byte " + HexByte(static_cast<unsigned char>(draft_[next_])) +
                        "); the file is not UTF-8 text");
      return;
    }
    std::optional<unsigned char> byte = CodePageByte(code_page_, character);
    if (!byte) {
      Fail(column_, NotInCodePage(code_page_, character));
      return;
    }
    Put(*byte, static_cast<std::size_t>(length));
  }

  void ReadEscape() {
    std::string_view rest = draft_.substr(next_ + 1);
    if (rest.starts_with(kBackslash)) {
      Put(kBackslash, 2, 2);
      return;
    }
    if (std::optional<unsigned char> byte = ByteEscapeAt(draft_, next_)) {
      // The code page is not asked, so a byte it leaves undefined can be given this way; EndLine
      // still applies the line rules to it.
      Put(*byte, 4, 4);
      return;
    }
    // Show what follows the backslash as far as it is plain text.
    std::string shown(1, kBackslash);
    // After an x, up to two would-be digits are shown, otherwise one character: \xZ1 appears
    // whole, \q5 as \q.
    std::size_t most = rest.starts_with('x') ? 3 : 1;
    for (std::size_t k = 0; k < most && k < rest.size() && rest[k] > ' ' && rest[k] < 0x7F; ++k) {
      shown += rest[k];
    }
    if (shown.size() == 1) {
      Fail(column_, "a backslash must start an escape; " + std::string(kEscapeHint));
    } else {
      Fail(column_, "malformed escape '" + shown + "'; " + std::string(kEscapeHint));
    }
  }

  void EndLine(std::size_t line_end_length) {
    std::vector<UncarriedByte> uncarried = UncarriedBytes(line_, line_number_ == 1);
    if (!uncarried.empty()) {
      Fail(columns_[uncarried.front().index], LineRuleText(uncarried.front().fault));
      return;
    }
    bytes_ += line_;
    bytes_ += "\r\n";
    line_.clear();
    columns_.clear();
    next_ += line_end_length;
    ++line_number_;
    column_ = 1;
  }

  std::string_view draft_;
  CodePage code_page_;
  std::size_t next_ = 0;
  int line_number_ = 1;
  int column_ = 1;
  std::string line_;
  std::vector<int> columns_;  // the draft's column of each byte of line_
  std::string bytes_;
  std::optional<DraftError> error_;
};

}  // namespace

std::string ConfigurationToDraft(std::string_view configuration, CodePage code_page) {
  std::string draft;
  for (const ConfigLine& line : SplitConfigLines(configuration, INT_MAX)) {
    // A line skipped here leaves no empty line in the draft, so later ones move up.
    if (!line.Readable()) continue;
    for (char c : line.bytes) {
      unsigned char byte = static_cast<unsigned char>(c);
      std::optional<char32_t> character = CodePageCharacter(code_page, byte);
      // Tested first, because a backslash written as a plain character would be read back as the
      // start of an escape.
      if (byte == kBackslash) {
        draft += "\\\\";
      } else if (!character || IsControl(byte)) {
        draft += Escape(byte);
      } else {
        AppendUtf8(draft, *character);
      }
    }
    draft += '\n';
  }
  return draft;
}

EncodedDraft DraftToConfiguration(std::string_view draft, CodePage code_page) {
  return DraftReader(draft, code_page).Read();
}

std::string FormatDraftError(std::string_view file_name, const DraftError& error) {
  return std::string(file_name) + ":" + std::to_string(error.line) + ":" +
         std::to_string(error.column) + ": " + error.text;
}

}  // namespace deadkeys
