#include "services/console/key_decoder.h"

#include <optional>

#include "services/text/cp437.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;

bool IsCsiParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsCsiFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  if (ended_) return;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (source_ == Source::kPipe) {
      FeedPipeByte(byte);
    } else {
      FeedTerminalByte(byte);
    }
  }
}

void KeyDecoder::NoMoreBytesWithinWait() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      Push(Key::kEraseAll);
      state_ = State::kGround;
      return;
    default:
      AbandonSequence();
      return;
  }
}

void KeyDecoder::EndOfInput() { End(Key::kEndOfInput); }

void KeyDecoder::ReadFailed() { End(Key::kReadFailed); }

void KeyDecoder::End(Key::Kind kind) {
  if (ended_) return;
  NoMoreBytesWithinWait();
  ended_ = true;
  end_ = kind;
}

Key KeyDecoder::TakeKey() {
  if (next_key_ == keys_.size()) return Key{end_, 0};
  Key key = keys_[next_key_++];
  if (next_key_ == keys_.size()) {
    keys_.clear();
    next_key_ = 0;
  }
  return key;
}

void KeyDecoder::FeedPipeByte(std::uint8_t byte) {
  bool after_cr = last_was_cr_;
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

void KeyDecoder::FeedTerminalByte(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      FeedGround(byte);
      return;
    case State::kEscape:
      FeedEscape(byte);
      return;
    case State::kCsi:
      FeedCsi(byte);
      return;
    case State::kLinuxFunctionKey:  // the Linux console's F1-F5: ESC [ [ and a letter
    case State::kSs3:
      FeedLastByte(byte);
      return;
    case State::kUtf8:
      FeedUtf8(byte);
      return;
  }
}

void KeyDecoder::FeedGround(std::uint8_t byte) {
  if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (byte == kCarriageReturn) {
    // Enter alone ends a reply; Ctrl-J (a line feed) is stored like any other control key.
    Push(Key::kEnter);
  } else if (byte == kBackspace || byte == kDelete) {
    Push(Key::kEraseLast);
  } else if (byte < 0x80) {
    Push(Key::kByte, byte);
  } else {
    StartUtf8(byte, false);
  }
}

void KeyDecoder::FeedEscape(std::uint8_t byte) {
  state_ = State::kGround;
  if (byte == '[') {
    state_ = State::kCsi;
    csi_length_ = 0;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == kEscape) {
    // Esc pressed twice in a row: the first one is a key of its own.
    Push(Key::kEraseAll);
    state_ = State::kEscape;
  } else if (byte >= 0x80) {
    StartUtf8(byte, true);
  } else {
    Push(Key::kByte, 0);  // Alt with a key
  }
}

void KeyDecoder::FeedCsi(std::uint8_t byte) {
  if (csi_length_ == 0 && byte == '[') {
    state_ = State::kLinuxFunctionKey;
  } else if (IsCsiParameterOrIntermediate(byte)) {
    if (static_cast<std::size_t>(csi_length_) < csi_parameters_.size()) {
      csi_parameters_[static_cast<std::size_t>(csi_length_)] = static_cast<char>(byte);
    }
    ++csi_length_;
  } else if (IsCsiFinal(byte)) {
    if (byte == 'R' && TookCursorReport()) {
      state_ = State::kGround;
      return;
    }
    bool plain_left_arrow = csi_length_ == 0 && byte == 'D';
    Push(plain_left_arrow ? Key::kEraseLast : Key::kByte, 0);
    state_ = State::kGround;
  } else {
    // A byte no sequence may hold ends it; the byte is a key of its own.
    AbandonSequence();
    FeedTerminalByte(byte);
  }
}

bool KeyDecoder::TookCursorReport() {
  if (!expecting_report_ || static_cast<std::size_t>(csi_length_) > csi_parameters_.size()) {
    return false;
  }
  std::string_view parameters(csi_parameters_.data(), static_cast<std::size_t>(csi_length_));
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
  if (report.row < 1 || report.column < 1) return false;
  report_ = report;
  expecting_report_ = false;
  return true;
}

void KeyDecoder::FeedLastByte(std::uint8_t byte) {
  if (byte < 0x20 || byte > 0x7E) {
    AbandonSequence();
    FeedTerminalByte(byte);
    return;
  }
  bool left_arrow = state_ == State::kSs3 && byte == 'D';
  Push(left_arrow ? Key::kEraseLast : Key::kByte, 0);
  state_ = State::kGround;
}

void KeyDecoder::StartUtf8(std::uint8_t lead, bool after_escape) {
  utf8_after_escape_ = after_escape;
  std::optional<Utf8Start> start = Utf8StartOf(lead);
  if (!start) {
    Push(Key::kByte, 0);  // a stray continuation byte or a lead no character has
    return;
  }
  utf8_missing_ = start->continuation_bytes;
  utf8_code_ = start->bits;
  utf8_minimum_ = start->lowest;
  state_ = State::kUtf8;
}

void KeyDecoder::FeedUtf8(std::uint8_t byte) {
  if (!IsUtf8Continuation(byte)) {
    AbandonSequence();
    FeedTerminalByte(byte);
    return;
  }
  utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
  if (--utf8_missing_ == 0) FinishUtf8();
}

void KeyDecoder::FinishUtf8() {
  state_ = State::kGround;
  bool valid = IsUtf8Character(utf8_code_, utf8_minimum_);
  std::optional<unsigned char> byte;
  if (valid && !utf8_after_escape_) byte = Cp437Byte(utf8_code_);
  Push(Key::kByte, byte.value_or(0));
}

void KeyDecoder::AbandonSequence() {
  Push(Key::kByte, 0);
  state_ = State::kGround;
}

void KeyDecoder::Push(Key::Kind kind, std::uint8_t byte) { keys_.push_back(Key{kind, byte}); }

}  // namespace deadkeys
