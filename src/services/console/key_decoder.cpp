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

void KeyDecoder::EndOfInput() {
  if (ended_) return;
  NoMoreBytesWithinWait();
  ended_ = true;
}

Key KeyDecoder::TakeKey() {
  if (next_key_ == keys_.size()) return Key{Key::kEndOfInput, 0};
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
    ++csi_length_;
  } else if (IsCsiFinal(byte)) {
    bool plain_left_arrow = csi_length_ == 0 && byte == 'D';
    Push(plain_left_arrow ? Key::kEraseLast : Key::kByte, 0);
    state_ = State::kGround;
  } else {
    // A byte no sequence may hold ends it; the byte is a key of its own.
    AbandonSequence();
    FeedTerminalByte(byte);
  }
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
