/*
 * Splits terminal input into units with a state machine that takes one byte at a time and keeps
 * its place in state_ between calls, so a sequence may arrive spread over several reads. Feed
 * hands the byte to the handler of the current state; an Esc or a UTF-8 lead byte leaves the
 * ground state, and a finished or broken sequence returns to it. Bytes alone cannot tell the Esc
 * key from the start of a sequence, so the caller has to report a pause through
 * NoMoreBytesWithinWait.
 */
#include "services/console/terminal_input.h"

#include <algorithm>
#include <optional>

#include "services/text/utf8.h"

namespace deadkeys {

namespace {

constexpr std::uint8_t kEscapeByte = 0x1B;

bool IsCsiParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsCsiFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void TerminalInputParser::Emit(InputUnitSink& sink, InputUnit::Kind kind, std::uint8_t byte) {
  InputUnit unit;
  unit.kind = kind;
  unit.byte = byte;
  sink.Take(unit);
}

void TerminalInputParser::Feed(std::uint8_t byte, InputUnitSink& sink) {
  switch (state_) {
    case State::kGround:
      FeedGround(byte, sink);
      return;
    case State::kEscape:
      FeedEscape(byte, sink);
      return;
    case State::kCsi:
      FeedCsi(byte, sink);
      return;
    case State::kLinuxKey:
    case State::kSs3:
      FeedLastByte(byte, sink);
      return;
    case State::kUtf8:
      FeedUtf8(byte, sink);
      return;
  }
}

void TerminalInputParser::NoMoreBytesWithinWait(InputUnitSink& sink) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      state_ = State::kGround;
      Emit(sink, InputUnit::kEscape);
      return;
    default:
      // The bytes of the unfinished sequence are not replayed: "ESC [ 1" and then silence gives a
      // single kBroken.
      Abandon(sink);
      return;
  }
}

void TerminalInputParser::FeedGround(std::uint8_t byte, InputUnitSink& sink) {
  if (byte == kEscapeByte) {
    state_ = State::kEscape;
  } else if (byte < 0x80) {
    Emit(sink, InputUnit::kByte, byte);
  } else {
    StartUtf8(byte, false, sink);
  }
}

void TerminalInputParser::FeedEscape(std::uint8_t byte, InputUnitSink& sink) {
  // Ground is the default outcome, so the branches that emit at once need not set it, and a bad
  // UTF-8 lead leaves the parser there too.
  state_ = State::kGround;
  if (byte == '[') {
    state_ = State::kCsi;
    csi_length_ = 0;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == kEscapeByte) {
    // Esc pressed twice in a row: the first one is a key of its own.
    state_ = State::kEscape;
    // The second Esc stays pending: ESC ESC [ A gives kEscape, then kCsi with final byte A.
    Emit(sink, InputUnit::kEscape);
  } else if (byte >= 0x80) {
    StartUtf8(byte, true, sink);
  } else {
    Emit(sink, InputUnit::kAlt, byte);
  }
}

void TerminalInputParser::FeedCsi(std::uint8_t byte, InputUnitSink& sink) {
  // '[' is also in the range of final bytes, so this test has to come first; after a parameter,
  // '[' ends the sequence as a plain kCsi.
  if (csi_length_ == 0 && byte == '[') {
    state_ = State::kLinuxKey;
  } else if (IsCsiParameterOrIntermediate(byte)) {
    if (static_cast<std::size_t>(csi_length_) < csi_parameters_.size()) {
      csi_parameters_[static_cast<std::size_t>(csi_length_)] = static_cast<char>(byte);
    }
    // Counted even when not kept, so the sink can tell that parameters were cut: 15 bytes give a
    // length of 15 and a view of 12.
    ++csi_length_;
  } else if (IsCsiFinal(byte)) {
    state_ = State::kGround;
    InputUnit unit;
    unit.kind = InputUnit::kCsi;
    unit.byte = byte;
    unit.parameter_length = csi_length_;
    // The view points into the parser's own buffer, which the next sequence overwrites; a sink
    // that needs it longer has to copy it.
    unit.parameters =
        std::string_view(csi_parameters_.data(),
                         std::min(static_cast<std::size_t>(csi_length_), csi_parameters_.size()));
    sink.Take(unit);
  } else {
    // A byte no sequence may hold ends it; the byte is a unit of its own.
    Abandon(sink);
    // Abandon has set the ground state, so this goes one level deep; an Esc that cuts a sequence
    // short starts a new one.
    Feed(byte, sink);
  }
}

void TerminalInputParser::FeedLastByte(std::uint8_t byte, InputUnitSink& sink) {
  if (byte < 0x20 || byte > 0x7E) {
    Abandon(sink);
    Feed(byte, sink);
    return;
  }
  // Read before state_ is reset, as the state is all that tells the two kinds apart.
  InputUnit::Kind kind = state_ == State::kSs3 ? InputUnit::kSs3 : InputUnit::kLinuxKey;
  state_ = State::kGround;
  Emit(sink, kind, byte);
}

void TerminalInputParser::StartUtf8(std::uint8_t lead, bool after_escape, InputUnitSink& sink) {
  std::optional<Utf8Start> start = Utf8StartOf(lead);
  if (!start) {
    Emit(sink, InputUnit::kBroken);  // a stray continuation byte or a lead no character has
    return;
  }
  utf8_after_escape_ = after_escape;
  utf8_missing_ = start->continuation_bytes;
  utf8_code_ = start->bits;
  utf8_minimum_ = start->lowest;
  state_ = State::kUtf8;
}

void TerminalInputParser::FeedUtf8(std::uint8_t byte, InputUnitSink& sink) {
  if (!IsUtf8Continuation(byte)) {
    Abandon(sink);
    Feed(byte, sink);
    return;
  }
  // Each continuation byte adds six bits: lead bits 0x2, then 0x82 and 0xAC, give 0x82 and then
  // 0x20AC, the euro sign.
  utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
  if (--utf8_missing_ > 0) return;
  state_ = State::kGround;
  InputUnit unit;
  unit.kind = InputUnit::kCharacter;
  unit.character = utf8_code_;
  // An overlong form or a surrogate is still sent as kCharacter, so the sink has to look at valid.
  unit.valid = IsUtf8Character(utf8_code_, utf8_minimum_);
  unit.after_escape = utf8_after_escape_;
  sink.Take(unit);
}

void TerminalInputParser::Abandon(InputUnitSink& sink) {
  state_ = State::kGround;
  Emit(sink, InputUnit::kBroken);
}

}  // namespace deadkeys
