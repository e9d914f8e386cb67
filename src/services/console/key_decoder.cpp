/*
 * Decodes reply input by one of two paths into a single key queue. Pipe bytes are mapped directly,
 * while terminal bytes go through the parser, which calls Take with each finished unit. What a
 * reply cannot use as text becomes byte 0, so it still counts as one key. An awaited cursor report
 * is the exception: it is set aside and queues nothing.
 */
#include "services/console/key_decoder.h"

#include <optional>

#include "services/text/cp437.h"

namespace deadkeys {

namespace {

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  if (Ended()) return;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (source_ == Source::kPipe) {
      FeedPipeByte(byte);
    } else {
      parser_.Feed(byte, *this);
    }
  }
}

void KeyDecoder::NoMoreBytesWithinWait() { parser_.NoMoreBytesWithinWait(*this); }

void KeyDecoder::EndOfInput() { End(Key::kEndOfInput); }

void KeyDecoder::ReadFailed() { End(Key::kReadFailed); }

void KeyDecoder::End(Key::Kind kind) {
  if (Ended()) return;
  // Flushes the parser first, so that a waiting Esc still erases the reply's text ahead of the
  // end.
  NoMoreBytesWithinWait();
  keys_.End(Key{kind, 0});
}

void KeyDecoder::FeedPipeByte(std::uint8_t byte) {
  bool after_cr = last_was_cr_;
  // Remembered across Feed calls, so a CR and LF split between two reads still give one Enter,
  // while two LFs give two.
  last_was_cr_ = byte == kCarriageReturn;
  if (byte == kLineFeed && after_cr) return;
  if (byte == kCarriageReturn || byte == kLineFeed) {
    Push(Key::kEnter);
  } else if (byte == kBackspace || byte == kDelete) {
    Push(Key::kEraseLast);
  } else if (byte == kEscape) {
    Push(Key::kEraseAll);
  } else {
    Push(Key::kByte, byte);
  }
}

void KeyDecoder::Take(const InputUnit& unit) {
  switch (unit.kind) {
    case InputUnit::kByte:
      if (unit.byte == kCarriageReturn) {
        // Enter alone ends a reply; Ctrl-J (a line feed) is stored like any other control key.
        Push(Key::kEnter);
      } else if (unit.byte == kBackspace || unit.byte == kDelete) {
        Push(Key::kEraseLast);
      } else {
        Push(Key::kByte, unit.byte);
      }
      return;
    case InputUnit::kEscape:
      Push(Key::kEraseAll);
      return;
    case InputUnit::kCsi:
      if (unit.byte == 'R' && TookCursorReport(unit)) return;
      // Only the bare left arrow erases; with a modifier, as in ESC [ 1 ; 5 D, it is stored as
      // byte 0.
      Push(unit.parameter_length == 0 && unit.byte == 'D' ? Key::kEraseLast : Key::kByte, 0);
      return;
    case InputUnit::kSs3:
      Push(unit.byte == 'D' ? Key::kEraseLast : Key::kByte, 0);
      return;
    case InputUnit::kCharacter: {
      // Alt with a non-ASCII character is one extended key, as is a character the code page
      // lacks.
      std::optional<unsigned char> byte;
      // For example, é (U+00E9) gives 0x82, and € has no byte, so 0 is pushed.
      if (unit.valid && !unit.after_escape) byte = Cp437Byte(unit.character);
      Push(Key::kByte, byte.value_or(0));
      return;
    }
    case InputUnit::kLinuxKey:
    case InputUnit::kAlt:
    case InputUnit::kBroken:
      Push(Key::kByte, 0);  // an extended key
      return;
  }
}

bool KeyDecoder::TookCursorReport(const InputUnit& unit) {
  // A length beyond the kept text means the parameters were cut short, and a partial report must
  // not be believed.
  if (!expecting_report_ ||
      static_cast<std::size_t>(unit.parameter_length) > unit.parameters.size()) {
    return false;
  }
  std::string_view parameters = unit.parameters;
  std::size_t separator = parameters.find(';');
  if (separator == std::string_view::npos) return false;
  auto number = [](std::string_view digits) {
    int value = 0;
    for (char digit : digits) {
      if (digit < '0' || digit > '9' || value > 9999) return 0;  // no digit, or past any window
      value = value * 10 + (digit - '0');
    }
    return value;
  };
  CursorReport report{number(parameters.substr(0, separator)),
                      number(parameters.substr(separator + 1))};
  // A missing or malformed number came back as 0: "24;80" is kept as row 24, column 80, but ";80"
  // stays a key.
  if (report.row < 1 || report.column < 1) return false;
  report_ = report;
  expecting_report_ = false;
  return true;
}

}  // namespace deadkeys
