/*
 * Runs PosixKeyboard on real descriptors: pipes stand for typed input, and a pseudo-terminal is
 * used where a hang-up or the open mode matters. Bytes are sent before a blocking call, or from
 * the callback that tells of a wait, so one thread can play both the user and the reader. ReadKey
 * gives the keys, while callbacks tell of waiting, of a resize and of a terminal gone away. The
 * checks on elapsed time set only a lower bound, so a slow machine does not fail them.
 */
#include "services/posix/keyboard_posix.h"

#include <fcntl.h>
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

// Owns both ends of a pipe and closes them. A test can close the write end early to make the
// reader see the end of input.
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
    // A short write counts as a failure too, so a test never goes on with only part of its input
    // sent.
    if (write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("pipe write failed");
    }
  }
  int write_end() const { return fds_[1]; }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    // Marks the end as closed, so that the destructor does not close the same number again after
    // it may have been given to another file.
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// ReadKey blocks, so the count must not exceed the keys that the input, or its end, can supply.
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
  // Without this, the reads past '3' would wait for more bytes instead of finding the end.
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
  // Taken before the read, so the measured time includes the whole wait that tells a lone Esc from
  // the start of a sequence.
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
                      // The handler has to empty the pipe: a byte left in it would keep the
                      // descriptor readable and the resize would be reported again.
                      if (read(wake.read_end(), drained, sizeof drained) > 0) ++resizes;
                    }};
  std::vector<bool> waits;
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal, watch, [&](bool waiting) {
    waits.push_back(waiting);
    // Both the wake-up and the key are sent only once the wait has begun. The expected waits, true
    // and then false, show that the resize does not end the wait and start another.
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
  // Both bytes were in the pipe before the first read, so the callback must not have been called
  // at all.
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
  // Closing the leader hangs up the follower. The end is then given for each key, but the callback
  // is told just once.
  terminal.CloseLeader();
  EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{kEnd, kEnd})) << "should the teller come back";
  EXPECT_EQ(gone, 1);
}

// Only the end of a pipe, or a terminal gone, ends the replies; any other failed read is an
// error, which the console must not take for an empty reply.
TEST(PosixKeyboardTest, AReadThatFailsIsAnErrorNotTheEnd) {
  testing::PseudoTerminal terminal;
  KeyboardPipe pipe;
  // The write-only terminal is opened anew through /proc/self/fd, because dup would share the
  // follower's open mode. O_NOCTTY keeps it from becoming the controlling terminal.
  struct Fault {
    const char* what;
    int fd;  // opened here, closed by the case
    Source source;
    std::string reason;
  } cases[] = {
      {"a folder", open(".", O_RDONLY | O_CLOEXEC), Source::kPipe, "Is a directory"},
      // Never readable: without a look at how it is open, the wait would never end.
      {"a pipe's write end", dup(pipe.write_end()), Source::kPipe, "it is open for writing only"},
      {"the terminal opened only for writing",
       open(("/proc/self/fd/" + std::to_string(terminal.follower())).c_str(),
            O_WRONLY | O_NOCTTY | O_CLOEXEC),
       Source::kTerminal, "it is open for writing only"},
  };
  const Key failed{Key::kReadFailed, 0};
  for (const Fault& c : cases) {
    ASSERT_GE(c.fd, 0) << c.what;
    int gone = 0;
    PosixKeyboard keyboard(c.fd, c.source, {}, {}, [&] { ++gone; });
    // The failure lasts like the end does, so the second read must give it again and not block.
    EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{failed, failed})) << c.what;
    EXPECT_EQ(keyboard.ReadFailure(), c.reason) << c.what;
    EXPECT_EQ(gone, 0) << c.what;
    close(c.fd);
  }
}

TEST(PosixKeyboardTest, TheCursorReportIsReadAndTheKeysAroundItKept) {
  KeyboardPipe input;
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal);
  input.Send("1\x1b[7;33R2\r");
  // The five seconds are only a limit, as the report is already in the pipe. The '1' read on the
  // way to it has to be kept for ReadKey.
  EXPECT_EQ(keyboard.AwaitCursorReport(std::chrono::seconds(5)), (CursorReport{7, 33}));
  EXPECT_EQ(ReadKeys(keyboard, 3), (std::vector<Key>{B('1'), B('2'), kEnter}));
}

TEST(PosixKeyboardTest, ATerminalThatDoesNotAnswerCostsTheWaitOnce) {
  KeyboardPipe input;
  PosixKeyboard keyboard(input.read_end(), Source::kTerminal);
  input.Send("1");
  Clock::time_point start = Clock::now();
  EXPECT_EQ(keyboard.AwaitCursorReport(std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
  // An answer that comes too late is still no key.
  input.Send("\x1b[1;5R\r");
  // Two keys and not three: the late report is still recognised after the wait was given up, and
  // the '1' typed before it is not lost.
  EXPECT_EQ(ReadKeys(keyboard, 2), (std::vector<Key>{B('1'), kEnter}));
}

}  // namespace
}  // namespace deadkeys
