// Turns the bytes read from the standard input into the console's keys. A terminal sends
// escape sequences and UTF-8; a pipe or file sends plain bytes, one key each. No I/O here: the
// caller feeds what it read and says when a pause or the end of the input came.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/host/keyboard.h"

namespace deadkeys {

// Where a terminal says its cursor stands, counted from 1.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

class KeyDecoder {
 public:
  enum class Source { kTerminal, kPipe };

  explicit KeyDecoder(Source source) : source_(source) { keys_.reserve(kKeysAtOnce); }

  void Feed(std::string_view bytes);
  // Nothing more came within the short wait: an Esc on its own is the Esc key, and an
  // unfinished sequence is taken as it stands.
  void NoMoreBytesWithinWait();
  // The input has ended: what is unfinished is taken as it stands, then every key after it is
  // kEndOfInput.
  void EndOfInput();
  // The input could not be read: the same, with kReadFailed in place of kEndOfInput.
  void ReadFailed();

  // A terminal was asked where its cursor stands: the first answer (ESC [ row ; column R)
  // that comes is kept for TakeCursorReport instead of becoming a key, however late it comes;
  // every other byte stays a key, in its order.
  void ExpectCursorReport() { expecting_report_ = true; }
  bool HasCursorReport() const { return report_.has_value(); }
  std::optional<CursorReport> TakeCursorReport() { return std::exchange(report_, std::nullopt); }

  // An unfinished sequence waits for its next byte; only then is the short wait worth it.
  bool AwaitsMoreBytes() const { return state_ != State::kGround; }
  bool HasKey() const { return next_key_ < keys_.size() || ended_; }
  // The input ended or failed: no byte will come any more.
  bool Ended() const { return ended_; }
  // The oldest decoded key; kEndOfInput (or kReadFailed) once the input ended and nothing
  // else is left.
  Key TakeKey();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunctionKey, kSs3, kUtf8 };
  // Room for the keys of a usual read, so that the queue seldom grows.
  static constexpr std::size_t kKeysAtOnce = 32;
  // Room for the parameters of a cursor report ("9999;9999"); longer ones are no report.
  static constexpr std::size_t kMaxReportParameters = 12;

  void FeedPipeByte(std::uint8_t byte);
  void FeedTerminalByte(std::uint8_t byte);
  void FeedGround(std::uint8_t byte);
  void FeedEscape(std::uint8_t byte);
  void FeedCsi(std::uint8_t byte);
  // The one byte that ends SS3 or the Linux console's function keys.
  void FeedLastByte(std::uint8_t byte);
  void FeedUtf8(std::uint8_t byte);
  void StartUtf8(std::uint8_t lead, bool after_escape);
  void FinishUtf8();
  // Ends an unfinished sequence as one extended key.
  void AbandonSequence();
  void End(Key::Kind kind);
  // The CSI sequence just ended with R: when it is the awaited report, keeps it.
  bool TookCursorReport();
  void Push(Key::Kind kind, std::uint8_t byte = 0);

  Source source_;
  State state_ = State::kGround;
  bool ended_ = false;
  Key::Kind end_ = Key::kEndOfInput;  // the key that stands for every key after the end
  bool last_was_cr_ = false;          // pipe: a LF right after a CR is the same Enter
  int csi_length_ = 0;                // bytes between "ESC [" and the final byte
  std::array<char, kMaxReportParameters> csi_parameters_{};  // the first of them
  bool expecting_report_ = false;
  std::optional<CursorReport> report_;
  char32_t utf8_code_ = 0;
  int utf8_missing_ = 0;
  char32_t utf8_minimum_ = 0;       // below this the encoding was overlong
  bool utf8_after_escape_ = false;  // Alt with a non-ASCII character: one extended key
  // Keys are taken from next_key_ on; the vector is emptied (keeping its room) once all are
  // taken, so decoding allocates only while the queue grows.
  std::vector<Key> keys_;
  std::size_t next_key_ = 0;
};

}  // namespace deadkeys
