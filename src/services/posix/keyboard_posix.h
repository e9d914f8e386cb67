// The keyboard of the host: keys decoded from a file descriptor (the standard input), read in
// chunks so that type-ahead is kept, with a short wait to tell a lone Esc from a sequence.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "services/console/key_decoder.h"
#include "services/console/terminal_input.h"
#include "services/host/keyboard.h"
#include "services/host/resize_watch.h"

namespace deadkeys {

// Reads a file descriptor into a decoder until it has a key: what every keyboard of this host
// does, whichever keys it decodes.
class PosixKeyReader {
 public:
  // How long the rest of an escape sequence may take to come after its first byte.
  static constexpr std::chrono::milliseconds kSequenceWait{40};

  enum class Wait { kInput, kTimedOut, kResized };

  // `waiting` is told true when a read must wait for the user, false when a key came.
  // `terminal_gone` is told when a terminal's input ends (it was closed or hung up), which
  // unlike the end of a pipe means nobody is there any more; should it return, the input
  // ends as a pipe's does.
  PosixKeyReader(int fd, bool is_terminal, KeyInputDecoder& decoder, ResizeWatch resize,
                 std::function<void(bool waiting)> waiting, std::function<void()> terminal_gone);

  // Waits, reads and handles resizes until the decoder has a key.
  void WaitForKey();
  // Waits for input at most timeout_ms (-1: for as long as it takes).
  Wait WaitForInput(int timeout_ms);
  // Reads what is there and feeds it to the decoder, or tells it the input ended.
  void ReadChunk();
  void HandleResize() { resize_.HandlePending(); }
  const std::string& ReadFailure() const { return read_failure_; }

 private:
  // No key can be read: every later one says the read failed, for this reason.
  void Fail(std::string why);
  void SetWaiting(bool waiting);

  int fd_;
  bool is_terminal_;
  KeyInputDecoder& decoder_;
  ResizeWatch resize_;
  std::function<void(bool)> waiting_;
  std::function<void()> terminal_gone_;
  bool waiting_shown_ = false;
  std::string read_failure_;
};

class PosixKeyboard : public Keyboard {
 public:
  static constexpr std::chrono::milliseconds kSequenceWait = PosixKeyReader::kSequenceWait;

  // See PosixKeyReader for `waiting` and `terminal_gone`.
  PosixKeyboard(int fd, KeyDecoder::Source source, ResizeWatch resize = {},
                std::function<void(bool waiting)> waiting = {},
                std::function<void()> terminal_gone = {});

  Key ReadKey() override;
  std::string ReadFailure() const override { return reader_.ReadFailure(); }
  // Waits at most `within` for the terminal's answer to a cursor-position question asked just
  // before; whatever else comes meanwhile stays type-ahead for the replies.
  std::optional<CursorReport> AwaitCursorReport(std::chrono::milliseconds within);

 private:
  KeyDecoder decoder_;
  PosixKeyReader reader_;
};

}  // namespace deadkeys
