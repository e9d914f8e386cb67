// The units a terminal's input is made of, told apart as the bytes arrive: plain bytes, escape
// sequences and UTF-8 characters. What a unit means is up to the decoder on top (the replies'
// keys, or the editor's). No I/O here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace deadkeys {

struct InputUnit {
  enum Kind : std::uint8_t {
    kByte,       // an ASCII byte other than Esc, control bytes included
    kEscape,     // Esc on its own: another Esc followed it, or nothing within the short wait
    kCsi,        // ESC [ parameters and a final byte
    kSs3,        // ESC O and a final byte
    kLinuxKey,   // ESC [ [ and a letter: the Linux console's F1-F5
    kAlt,        // Esc and an ASCII byte: Alt with a key
    kCharacter,  // a whole UTF-8 sequence; see valid and after_escape
    kBroken,     // a sequence cut short, a stray continuation byte or a lead no character has
  };
  Kind kind = kByte;
  // kByte and kAlt: the byte; kCsi, kSs3 and kLinuxKey: the final byte.
  std::uint8_t byte = 0;
  // kCsi: the bytes between "ESC [" and the final byte, as far as they were kept (the first
  // kMaxKeptParameters), and how many there were.
  std::string_view parameters;
  int parameter_length = 0;
  // kCharacter: the decoded value, whether it is a character (not overlong, no surrogate),
  // and whether an Esc came just before it (Alt with a non-ASCII key).
  char32_t character = 0;
  bool valid = false;
  bool after_escape = false;
};

// Told each unit as it is complete.
class InputUnitSink {
 public:
  virtual void Take(const InputUnit& unit) = 0;

 protected:
  ~InputUnitSink() = default;
};

class TerminalInputParser {
 public:
  // Room for the parameters of a cursor report ("9999;9999") and of every key's sequence.
  static constexpr std::size_t kMaxKeptParameters = 12;

  void Feed(std::uint8_t byte, InputUnitSink& sink);
  // Nothing more came within the short wait: an Esc on its own is the Esc key, and an
  // unfinished sequence is broken.
  void NoMoreBytesWithinWait(InputUnitSink& sink);
  // An unfinished sequence waits for its next byte; only then is the short wait worth it.
  bool Unfinished() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxKey, kSs3, kUtf8 };

  void FeedGround(std::uint8_t byte, InputUnitSink& sink);
  void FeedEscape(std::uint8_t byte, InputUnitSink& sink);
  void FeedCsi(std::uint8_t byte, InputUnitSink& sink);
  // The one byte that ends SS3 or the Linux console's function keys.
  void FeedLastByte(std::uint8_t byte, InputUnitSink& sink);
  void StartUtf8(std::uint8_t lead, bool after_escape, InputUnitSink& sink);
  void FeedUtf8(std::uint8_t byte, InputUnitSink& sink);
  // Ends an unfinished sequence as broken; the byte that ended it is then fed on its own.
  void Abandon(InputUnitSink& sink);
  static void Emit(InputUnitSink& sink, InputUnit::Kind kind, std::uint8_t byte = 0);

  State state_ = State::kGround;
  int csi_length_ = 0;
  std::array<char, kMaxKeptParameters> csi_parameters_{};
  char32_t utf8_code_ = 0;
  int utf8_missing_ = 0;
  char32_t utf8_minimum_ = 0;  // below this the encoding was overlong
  bool utf8_after_escape_ = false;
};

// What a host's read loop drives: the bytes it read in, the short wait and the end of the
// input told, until a key is complete. Each decoder keeps its own keys.
class KeyInputDecoder {
 public:
  virtual ~KeyInputDecoder() = default;
  virtual void Feed(std::string_view bytes) = 0;
  virtual void NoMoreBytesWithinWait() = 0;
  // The input has ended: what is unfinished is taken as it stands, then every key after it
  // says the input ended.
  virtual void EndOfInput() = 0;
  // The input could not be read: the same, with a failure in place of the end.
  virtual void ReadFailed() = 0;
  virtual bool AwaitsMoreBytes() const = 0;
  virtual bool HasKey() const = 0;
};

// Decoded keys waiting to be taken, oldest first; once the input has ended, the key that says
// so stands for every key after them. The vector is emptied (keeping its room) once all are
// taken, so decoding allocates only while the queue grows.
template <class Key>
class KeyQueue {
 public:
  explicit KeyQueue(std::size_t room) { keys_.reserve(room); }

  void Push(Key key) { keys_.push_back(key); }
  // From now on, once the keys pushed are taken, every key is `end`; later calls do nothing.
  void End(Key end) {
    if (ended_) return;
    ended_ = true;
    end_ = end;
  }
  bool Ended() const { return ended_; }
  bool HasKey() const { return next_ < keys_.size() || ended_; }
  Key Take() {
    if (next_ == keys_.size()) return end_;
    Key key = keys_[next_++];
    if (next_ == keys_.size()) {
      keys_.clear();
      next_ = 0;
    }
    return key;
  }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  bool ended_ = false;
  Key end_{};
};

}  // namespace deadkeys
