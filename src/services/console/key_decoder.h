// Turns the bytes read from the standard input into the console's keys. A terminal sends
// escape sequences and UTF-8; a pipe or file sends plain bytes, one key each. No I/O here: the
// caller feeds what it read and says when a pause or the end of the input came.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "services/console/terminal_input.h"
#include "services/host/keyboard.h"

namespace deadkeys {

// Where a terminal says its cursor stands, counted from 1.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

class KeyDecoder : public KeyInputDecoder, private InputUnitSink {
 public:
  enum class Source { kTerminal, kPipe };

  explicit KeyDecoder(Source source) : source_(source), keys_(kKeysAtOnce) {}

  void Feed(std::string_view bytes) override;
  // Nothing more came within the short wait: an Esc on its own is the Esc key, and an
  // unfinished sequence is taken as it stands.
  void NoMoreBytesWithinWait() override;
  // The input has ended: what is unfinished is taken as it stands, then every key after it is
  // kEndOfInput.
  void EndOfInput() override;
  // The input could not be read: the same, with kReadFailed in place of kEndOfInput.
  void ReadFailed() override;

  // A terminal was asked where its cursor stands: the first answer (ESC [ row ; column R)
  // that comes is kept for TakeCursorReport instead of becoming a key, however late it comes;
  // every other byte stays a key, in its order.
  void ExpectCursorReport() { expecting_report_ = true; }
  bool HasCursorReport() const { return report_.has_value(); }
  std::optional<CursorReport> TakeCursorReport() { return std::exchange(report_, std::nullopt); }

  // An unfinished sequence waits for its next byte; only then is the short wait worth it.
  bool AwaitsMoreBytes() const override { return parser_.Unfinished(); }
  bool HasKey() const override { return keys_.HasKey(); }
  // The input ended or failed: no byte will come any more.
  bool Ended() const { return keys_.Ended(); }
  // The oldest decoded key; kEndOfInput (or kReadFailed) once the input ended and nothing
  // else is left.
  Key TakeKey() { return keys_.Take(); }

 private:
  // Room for the keys of a usual read, so that the queue seldom grows.
  static constexpr std::size_t kKeysAtOnce = 32;

  void FeedPipeByte(std::uint8_t byte);
  // A terminal's unit as the replies' key it stands for.
  void Take(const InputUnit& unit) override;
  void End(Key::Kind kind);
  // The CSI sequence just ended with R: when it is the awaited report, keeps it.
  bool TookCursorReport(const InputUnit& unit);
  void Push(Key::Kind kind, std::uint8_t byte = 0) { keys_.Push(Key{kind, byte}); }

  Source source_;
  TerminalInputParser parser_;
  bool last_was_cr_ = false;  // pipe: a LF right after a CR is the same Enter
  bool expecting_report_ = false;
  std::optional<CursorReport> report_;
  KeyQueue<Key> keys_;
};

}  // namespace deadkeys
