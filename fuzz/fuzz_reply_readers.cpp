// Fuzzes the keyboard prompts: any key bytes through the line reader, then the number and
// text readers. Checks that a reply never passes 255 bytes, that a text reply is a piece of
// the reply, and that a number is either kept as a float or refused with error 6.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/console/console.h"
#include "services/text/error.h"
#include "services/text/reply_readers.h"
#include "support/fake_console.h"

using namespace deadkeys;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string keys(reinterpret_cast<const char*>(data), size);
  FakeDisplay display;
  FakeKeyboard keyboard(keys);
  FakeTimer timer;
  Console console(display, keyboard, timer);
  console.SetScreenMode(Console::kGraphicsMode);

  double number = console.AskNumber(ByteString("N"));
  ByteString text = console.AskText(ByteString("T"));
  if (text.Length() > Console::kMaxReplyLength) std::abort();
  if (std::isnan(number)) std::abort();

  // The readers straight on the bytes, as long as a reply can be.
  std::string reply = keys.substr(0, Console::kMaxReplyLength);
  ByteString read_text = ReadTextReply(reply);
  if (reply.find(read_text.View()) == std::string::npos) std::abort();
  try {
    float kept = ToSinglePrecision(ReadNumberReply(reply));
    if (!std::isfinite(kept)) std::abort();
  } catch (const RaisedError& error) {
    if (error.number != kOverflow) std::abort();
  }
  return 0;
}
