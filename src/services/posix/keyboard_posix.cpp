#include "services/posix/keyboard_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace deadkeys {

namespace {
constexpr std::size_t kChunkSize = 4096;
}  // namespace

PosixKeyReader::PosixKeyReader(int fd, bool is_terminal, KeyInputDecoder& decoder,
                               ResizeWatch resize, std::function<void(bool waiting)> waiting,
                               std::function<void()> terminal_gone)
    : fd_(fd),
      is_terminal_(is_terminal),
      decoder_(decoder),
      resize_(std::move(resize)),
      waiting_(std::move(waiting)),
      terminal_gone_(std::move(terminal_gone)) {
  // Open only for writing, the input never becomes readable: waiting for it would never end.
  int flags = fcntl(fd_, F_GETFL);
  if (flags != -1 && (flags & O_ACCMODE) == O_WRONLY) Fail("it is open for writing only");
}

void PosixKeyReader::WaitForKey() {
  while (!decoder_.HasKey()) {
    bool short_wait = decoder_.AwaitsMoreBytes();
    Wait wait = WaitForInput(short_wait ? static_cast<int>(kSequenceWait.count()) : 0);
    if (wait == Wait::kTimedOut && !short_wait) {
      SetWaiting(true);  // nothing typed ahead: now the user is waited for
      wait = WaitForInput(-1);
    }
    switch (wait) {
      case Wait::kInput:
        ReadChunk();
        break;
      case Wait::kTimedOut:
        decoder_.NoMoreBytesWithinWait();
        break;
      case Wait::kResized:
        resize_.HandlePending();
        break;
    }
  }
  SetWaiting(false);
}

PosixKeyReader::Wait PosixKeyReader::WaitForInput(int timeout_ms) {
  // On this host the resize wake is the read end of a pipe.
  int wake_fd = static_cast<int>(resize_.wake);
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  nfds_t count = wake_fd >= 0 ? 2 : 1;
  int ready = poll(fds, count, timeout_ms);
  if (ready == 0) return Wait::kTimedOut;
  // A signal (a resize among them) breaks the wait; a short wait then starts over, which
  // only makes it longer.
  if (ready < 0) return errno == EINTR ? Wait::kResized : Wait::kInput;
  if (count == 2 && fds[1].revents != 0) return Wait::kResized;
  return Wait::kInput;  // readable, hung up or broken: the read tells which
}

void PosixKeyReader::ReadChunk() {
  char buffer[kChunkSize];
  ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    return;
  }
  int error = got == 0 ? 0 : errno;
  if (error == EINTR || error == EAGAIN) return;
  if (error == 0 || (is_terminal_ && error == EIO)) {
    // End of file, or a terminal that went away (EIO): no key will ever come.
    if (is_terminal_ && terminal_gone_) terminal_gone_();
    decoder_.EndOfInput();
  } else {
    // Not the end of the input (a directory, a descriptor open only for writing): the reply
    // was never read, so it must not count as an empty one.
    Fail(std::generic_category().message(error));
  }
}

void PosixKeyReader::Fail(std::string why) {
  read_failure_ = std::move(why);
  decoder_.ReadFailed();
}

void PosixKeyReader::SetWaiting(bool waiting) {
  if (waiting == waiting_shown_) return;
  waiting_shown_ = waiting;
  if (waiting_) waiting_(waiting);
}

PosixKeyboard::PosixKeyboard(int fd, KeyDecoder::Source source, ResizeWatch resize,
                             std::function<void(bool waiting)> waiting,
                             std::function<void()> terminal_gone)
    : decoder_(source),
      reader_(fd, source == KeyDecoder::Source::kTerminal, decoder_, std::move(resize),
              std::move(waiting), std::move(terminal_gone)) {}

Key PosixKeyboard::ReadKey() {
  reader_.WaitForKey();
  return decoder_.TakeKey();
}

std::optional<CursorReport> PosixKeyboard::AwaitCursorReport(std::chrono::milliseconds within) {
  using Clock = std::chrono::steady_clock;
  decoder_.ExpectCursorReport();
  Clock::time_point deadline = Clock::now() + within;
  while (!decoder_.HasCursorReport() && !decoder_.Ended()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    PosixKeyReader::Wait wait = reader_.WaitForInput(static_cast<int>(left.count()));
    if (wait == PosixKeyReader::Wait::kTimedOut) break;
    if (wait == PosixKeyReader::Wait::kResized) {
      reader_.HandleResize();
    } else {
      reader_.ReadChunk();
    }
  }
  return decoder_.TakeCursorReport();
}

}  // namespace deadkeys
