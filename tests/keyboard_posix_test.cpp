#include "services/posix/keyboard_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/key_printing.h"
#include "support/pseudo_terminal.h"

namespace deadkeys {
namespace {

using Source = KeyDecoder::Source;
using Clock = std::chrono::steady_clock;

class KeyboardPipe {
 public:
  KeyboardPipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("no pipe");
  }
  ~KeyboardPipe() {
    close(fds_[0]);
    CloseWriteEnd();
  }
  int read_end() const { return fds_[0]; }
  void Send(std::string_view bytes) {
    if (write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("pipe write failed");
    }
  }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<Key> ReadKeys(Keyboard& keyboard, int count) {
  std::vector<Key> keys;
  for (int i = 0; i < count; ++i) keys.push_back(keyboard.ReadKey());
  return keys;
}

Key B(int byte) { return Key{Key::kByte, static_cast<std::uint8_t>(byte)}; }
const Key kEnter{Key::kEnter, 0};
const Key kEnd{Key::kEndOfInput, 0};

TEST(PosixKeyboardTest, TypedAheadKeysAndTheEndOfAPipe) {
  KeyboardPipe input;
  input.Send("12\r\n3");
  input.CloseWriteEnd();
  int gone = 0;
  PosixKeyboard keyboard(input.read_end(), Source::kPipe, {}, {}, [&] { ++gone; });
  EXPECT_EQ(ReadKeys(keyboard, 6), (std::vector<Key>{B('1'), B('2'), kEnter, B('3'), kEnd, kEnd}));
  EXPECT_EQ(gone, 0) << "the end of a pipe is no terminal gone away";
}

TEST(PosixKeyboardTest, ALoneEscIsToldAfterTheShortWait) {
  KeyboardPipe input;
  input.Send("\x1b");
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(keyboard.ReadKey(), (Key{Key::kEraseAll, 0}));
  EXPECT_GE(Clock::now() - start, PosixKeyboard::kSequenceWait);
  input.Send("\x1b[D");
  EXPECT_EQ(keyboard.ReadKey(), (Key{Key::kEraseLast, 0}));
}

TEST(PosixKeyboardTest, AResizeIsHandledAndTheWaitGoesOn) {
  KeyboardPipe input;
  KeyboardPipe wake;
  int resizes = 0;
  ResizeWatch watch{wake.read_end(), [&] {
                      char drained[16];
                      if (read(wake.read_end(), drained, sizeof drained) > 0) ++resizes;
                    }};
  std::vector<bool> waits;
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal, watch, [&](bool waiting) {
    waits.push_back(waiting);
    if (waiting) {
      wake.Send("w");  // the window changes while the user thinks
      input.Send("a");
    }
  });
  EXPECT_EQ(keyboard.ReadKey(), B('a'));
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(waits, (std::vector<bool>{true, false}));
}

TEST(PosixKeyboardTest, KeysAlreadyThereAreNotWaitedFor) {
  KeyboardPipe input;
  input.Send("ab");
  std::vector<bool> waits;
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal, {},
                         [&](bool w) { waits.push_back(w); });
  EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{B('a'), B('b')}));
  EXPECT_TRUE(waits.empty());
}

TEST(PosixKeyboardTest, AHungUpTerminalIsToldAsGoneAway) {
  testing::PseudoTerminal terminal;
  terminal.Type("x\r");  // a whole line: the terminal is still in line mode here
  int gone = 0;
  PosixKeyboard keyboard(terminal.follower(), Source::kTerminal, {}, {}, [&] { ++gone; });
  // The line discipline turned the CR into a line feed, which is no Enter on a terminal.
  EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{B('x'), B('\n')}));
  EXPECT_EQ(gone, 0);
  terminal.CloseLeader();
  EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{kEnd, kEnd})) << "should the teller come back";
  EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace deadkeys
