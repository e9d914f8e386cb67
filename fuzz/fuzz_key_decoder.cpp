// Fuzzes the key decoder on any bytes, read in any chunks with "nothing more within the wait"
// between them, in terminal and in pipe mode; then the keys through the console's line reader.
//
// Input: one byte of flags (bit 0: pipe input), then events: a byte below 0xF0 is the length of
// a chunk of that many bytes that follows (a read), any other byte is a short wait that ran out.
// The input ends with the end of input.
//
// Checks: every key is one of the kinds; no key is invented (never more keys than bytes) and
// the decoding does not depend on where the reads split the bytes. Pipe bytes map one to one
// (any byte but the editing ones is a key of its own byte). From a terminal: Enter and Esc are
// never lost or invented, whatever else comes; bytes without Esc give their ASCII keys and one
// key per UTF-8 character; nothing is carried past a wait; each byte read alone before a wait
// is one key. End of input is reached in a settled state and then gives kEndOfInput for ever.
// Every reply the line reader makes of the keys is the one a plain line editor makes, and never
// over 255 bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/console.h"
#include "services/console/key_decoder.h"
#include "services/host/display.h"
#include "services/text/cp437.h"
#include "services/text/reply_readers.h"
#include "support/fake_console.h"

using namespace deadkeys;

namespace {

constexpr std::uint8_t kFirstWaitByte = 0xF0;

void Require(bool holds) {
  if (!holds) std::abort();
}

// One read of the keyboard: bytes, or the short wait running out.
struct Event {
  bool wait = false;
  std::string_view bytes;  // into the input, or into all its bytes joined
};

std::vector<Event> ParseEvents(std::string_view input) {
  std::vector<Event> events;
  events.reserve(input.size());
  while (!input.empty()) {
    auto control = static_cast<std::uint8_t>(input.front());
    input.remove_prefix(1);
    if (control >= kFirstWaitByte) {
      events.push_back(Event{true, {}});
      continue;
    }
    std::size_t length = std::min<std::size_t>(control, input.size());
    events.push_back(Event{false, input.substr(0, length)});
    input.remove_prefix(length);
  }
  return events;
}

void Drain(KeyDecoder& decoder, std::vector<Key>& keys) {
  while (decoder.HasKey()) {
    Key key = decoder.TakeKey();
    Require(key.kind <= Key::kEndOfInput);
    // Before the end of input, an end-of-input key would end the replies too early.
    Require(key.kind != Key::kEndOfInput);
    keys.push_back(key);
  }
}

// The events as given, keys taken after each, then the end of input.
std::vector<Key> Decode(KeyDecoder::Source source, const std::vector<Event>& events,
                        bool byte_by_byte, std::size_t byte_count) {
  KeyDecoder decoder(source);
  std::vector<Key> keys;
  keys.reserve(byte_count);
  for (const Event& event : events) {
    if (event.wait) {
      decoder.NoMoreBytesWithinWait();
    } else if (byte_by_byte) {
      for (char byte : event.bytes) decoder.Feed(std::string_view(&byte, 1));
    } else {
      decoder.Feed(event.bytes);
    }
    Drain(decoder, keys);
  }
  decoder.EndOfInput();
  Require(!decoder.AwaitsMoreBytes());
  while (decoder.HasKey()) {
    Key key = decoder.TakeKey();
    if (key.kind == Key::kEndOfInput) break;
    keys.push_back(key);
  }
  // From now on only the end, even when more bytes or waits come.
  for (int i = 0; i < 3; ++i) {
    decoder.Feed("1\r\x1b");
    decoder.NoMoreBytesWithinWait();
    Require(decoder.HasKey());
    Require(decoder.TakeKey() == Key{Key::kEndOfInput, 0});
  }
  return keys;
}

// Bytes between waits taken as one read: the split into reads must not matter. The joined
// reads are views into all_bytes, where the bytes between two waits stand together.
std::vector<Event> Rejoined(const std::vector<Event>& events, std::string_view all_bytes) {
  std::vector<Event> joined;
  joined.reserve(events.size());
  bool open = false;
  std::size_t at = 0;
  for (const Event& event : events) {
    if (event.wait) {
      joined.push_back(event);
      open = false;
      continue;
    }
    if (!open) joined.push_back(Event{false, all_bytes.substr(at, 0)});
    open = true;
    std::string_view& run = joined.back().bytes;
    run = std::string_view(run.data(), run.size() + event.bytes.size());
    at += event.bytes.size();
  }
  return joined;
}

// The events cut after each wait: a terminal decoder keeps nothing past a wait that ran out,
// so each piece decodes the same on a decoder of its own.
std::vector<Key> DecodedPieceByPiece(const std::vector<Event>& events, std::size_t byte_count) {
  std::vector<Key> keys;
  keys.reserve(byte_count);
  KeyDecoder decoder(KeyDecoder::Source::kTerminal);
  bool fed = false;  // a decoder that was fed nothing since the last wait is as good as new
  for (const Event& event : events) {
    if (!event.wait) {
      decoder.Feed(event.bytes);
      Drain(decoder, keys);
      fed = true;
    } else if (fed) {
      decoder.NoMoreBytesWithinWait();
      Drain(decoder, keys);
      Require(!decoder.AwaitsMoreBytes());
      decoder = KeyDecoder(KeyDecoder::Source::kTerminal);
      fed = false;
    }
  }
  decoder.EndOfInput();
  while (decoder.HasKey()) {
    Key key = decoder.TakeKey();
    if (key.kind == Key::kEndOfInput) break;
    keys.push_back(key);
  }
  return keys;
}

// Each byte read alone and followed by a wait, fed straight in: a list of events for this
// would be twice as long as the bytes.
std::vector<Key> DecodedByteByByteWithWaits(const std::string& bytes) {
  KeyDecoder decoder(KeyDecoder::Source::kTerminal);
  std::vector<Key> keys;
  keys.reserve(bytes.size());
  for (char byte : bytes) {
    decoder.Feed(std::string_view(&byte, 1));
    decoder.NoMoreBytesWithinWait();
    Drain(decoder, keys);
  }
  decoder.EndOfInput();
  Require(decoder.TakeKey() == Key{Key::kEndOfInput, 0});
  return keys;
}

std::string AllBytes(const std::vector<Event>& events) {
  std::size_t length = 0;
  for (const Event& event : events) length += event.bytes.size();
  std::string bytes;
  bytes.reserve(length);
  for (const Event& event : events) bytes += event.bytes;
  return bytes;
}

bool HasEscape(const std::string& bytes) { return bytes.find('\x1b') != std::string::npos; }

// The key of a byte below 0x80 met outside any sequence. A line feed ends a reply from a pipe;
// from a terminal only Enter does, and Ctrl-J is a byte like the other control keys.
Key AsciiKey(std::uint8_t byte, KeyDecoder::Source source) {
  if (byte == '\r' || (byte == '\n' && source == KeyDecoder::Source::kPipe)) {
    return {Key::kEnter, 0};
  }
  if (byte == 0x08 || byte == 0x7F) return {Key::kEraseLast, 0};
  if (byte == 0x1B) return {Key::kEraseAll, 0};
  return {Key::kByte, byte};
}

// How a pipe's bytes become keys: one key each, a CR LF pair one Enter; waits do not matter.
std::vector<Key> PipeReference(const std::string& bytes) {
  std::vector<Key> keys;
  keys.reserve(bytes.size());
  bool after_cr = false;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    bool lf_after_cr = byte == '\n' && after_cr;
    after_cr = byte == '\r';
    if (!lf_after_cr) {
      keys.push_back(byte < 0x80 ? AsciiKey(byte, KeyDecoder::Source::kPipe)
                                 : Key{Key::kByte, byte});
    }
  }
  return keys;
}

// Each byte read alone and followed by a wait: from a terminal every byte is then exactly one
// key, an ASCII one its own and any other an extended key.
std::vector<Key> TerminalByteAloneReference(const std::string& bytes) {
  std::vector<Key> keys;
  keys.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    keys.push_back(byte < 0x80 ? AsciiKey(byte, KeyDecoder::Source::kTerminal)
                               : Key{Key::kByte, 0});
  }
  return keys;
}

// The code page 437 byte of one whole UTF-8 character, 0 for a broken or unshown one.
std::uint8_t CharacterByte(const std::string& encoded) {
  static constexpr char32_t kLowest[] = {0, 0x80, 0x800, 0x10000};
  std::size_t length = encoded.size();
  auto lead = static_cast<std::uint8_t>(encoded[0]);
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (encoded[i] & 0x3F);
  bool valid = code >= kLowest[length - 1] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid ? Cp437Byte(code).value_or(0) : 0;
}

// Continuation bytes a UTF-8 lead byte calls for; 0 for a byte no character starts with.
std::size_t ContinuationsAfter(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// How a terminal's bytes without Esc become keys: ASCII bytes their own keys, each UTF-8
// character one key, and a character cut short (by another byte, a wait or the end) or a
// byte that starts none an extended key.
std::vector<Key> NoEscapeTerminalReference(const std::vector<Event>& events,
                                           std::size_t byte_count) {
  std::vector<Key> keys;
  keys.reserve(byte_count);
  std::string character;
  std::size_t missing = 0;
  auto cut_short = [&] {
    if (!character.empty()) keys.push_back({Key::kByte, 0});
    character.clear();
  };
  for (const Event& event : events) {
    if (event.wait) cut_short();
    for (char c : event.bytes) {
      auto byte = static_cast<std::uint8_t>(c);
      if (!character.empty() && (byte & 0xC0) == 0x80) {
        character += c;
        if (--missing == 0) {
          keys.push_back({Key::kByte, CharacterByte(character)});
          character.clear();
        }
        continue;
      }
      cut_short();
      if (byte < 0x80) {
        keys.push_back(AsciiKey(byte, KeyDecoder::Source::kTerminal));
      } else if ((missing = ContinuationsAfter(byte)) == 0) {
        keys.push_back({Key::kByte, 0});
      } else {
        character = c;
      }
    }
  }
  cut_short();
  return keys;
}

// From a terminal, whatever else comes: every Esc starts a sequence, and one followed by
// another Esc, a wait or the end is the Esc key; a carriage return is Enter unless it follows
// an Esc straight away (Alt with it). Nothing else gives these two keys.
std::vector<Key> EntersAndEscapesReference(const std::vector<Event>& events,
                                           std::size_t byte_count) {
  std::vector<Key> keys;
  keys.reserve(byte_count);
  bool after_escape = false;
  auto escape_stands_alone = [&] {
    if (after_escape) keys.push_back({Key::kEraseAll, 0});
    after_escape = false;
  };
  for (const Event& event : events) {
    if (event.wait) escape_stands_alone();
    for (char byte : event.bytes) {
      if (byte == '\x1b') {
        escape_stands_alone();
        after_escape = true;
        continue;
      }
      if (byte == '\r' && !after_escape) keys.push_back({Key::kEnter, 0});
      after_escape = false;
    }
  }
  escape_stands_alone();
  return keys;
}

std::vector<Key> EntersAndEscapes(const std::vector<Key>& keys) {
  std::vector<Key> kept;
  kept.reserve(keys.size());
  std::copy_if(keys.begin(), keys.end(), std::back_inserter(kept), [](const Key& key) {
    return key.kind == Key::kEnter || key.kind == Key::kEraseAll;
  });
  return kept;
}

// The decoded keys, then the end of input for every later read.
class KeyListKeyboard : public Keyboard {
 public:
  explicit KeyListKeyboard(const std::vector<Key>& keys) : keys_(keys) {}
  Key ReadKey() override {
    return next_ < keys_.size() ? keys_[next_++] : Key{Key::kEndOfInput, 0};
  }
  bool Exhausted() const { return next_ >= keys_.size(); }

 private:
  const std::vector<Key>& keys_;
  std::size_t next_ = 0;
};

// The replies a plain line editor makes of the keys: at most 255 bytes kept, Backspace takes
// one back, Esc all, Enter or the end of input ends the reply.
std::vector<std::string> ReferenceReplies(const std::vector<Key>& keys) {
  std::vector<std::string> replies;
  replies.reserve(keys.size() + 1);
  std::string reply;
  for (const Key& key : keys) {
    switch (key.kind) {
      case Key::kEnter:
        replies.push_back(reply);
        reply.clear();
        break;
      case Key::kEraseLast:
        if (!reply.empty()) reply.pop_back();
        break;
      case Key::kEraseAll:
        reply.clear();
        break;
      case Key::kByte:
        if (reply.size() < 255) reply += static_cast<char>(key.byte);
        break;
      case Key::kEndOfInput:
      case Key::kReadFailed:  // the keys here are read from memory, which never fails
        break;
    }
  }
  replies.push_back(reply);  // the one the end of input closes
  return replies;
}

void CheckLineReader(const std::vector<Key>& keys) {
  NoDisplay display;  // what the line reader draws is not checked here
  FakeTimer timer;
  KeyListKeyboard keyboard(keys);
  Console console(display, keyboard, timer);
  console.SetScreenMode(Console::kGraphicsMode);
  std::vector<std::string> want = ReferenceReplies(keys);
  for (const std::string& reply : want) {
    ByteString text = console.AskText(ByteString("R"));
    Require(text.Length() <= Console::kMaxReplyLength);
    Require(text == ReadTextReply(reply));
  }
  Require(keyboard.Exhausted());
  // Once the input has ended, every later reply is empty at once.
  Require(console.AskText(ByteString("R")).Empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  bool pipe = (data[0] & 1) != 0;
  auto source = pipe ? KeyDecoder::Source::kPipe : KeyDecoder::Source::kTerminal;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<Event> events = ParseEvents(input);
  std::string bytes = AllBytes(events);

  std::vector<Key> keys = Decode(source, events, false, bytes.size());
  Require(keys.size() <= bytes.size());
  Require(keys.empty() == bytes.empty());
  Require(Decode(source, events, true, bytes.size()) == keys);
  Require(Decode(source, Rejoined(events, bytes), false, bytes.size()) == keys);

  if (pipe) {
    Require(keys == PipeReference(bytes));
  } else {
    if (!HasEscape(bytes)) Require(keys == NoEscapeTerminalReference(events, bytes.size()));
    Require(EntersAndEscapes(keys) == EntersAndEscapesReference(events, bytes.size()));
    Require(DecodedPieceByPiece(events, bytes.size()) == keys);
    Require(DecodedByteByByteWithWaits(bytes) == TerminalByteAloneReference(bytes));
  }

  CheckLineReader(keys);
  return 0;
}
