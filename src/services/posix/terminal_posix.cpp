#include "services/posix/terminal_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "services/host/exit_status.h"
#include "services/posix/signal_cleanup_posix.h"
#include "services/posix/write_all_posix.h"
#include "services/screen/terminal_sequences.h"

namespace deadkeys {

namespace {

// Shared with the signal handlers, hence plain static storage.
volatile std::sig_atomic_t session_active = 0;
int input_fd = -1;
int output_fd = -1;
termios saved_input{};
termios raw_input{};
volatile std::sig_atomic_t repaint_pending = 0;
int wake_read_fd = -1;
int wake_write_fd = -1;

// The undo stack: the changes made, oldest first. Changed only with the signals held.
constexpr int kMaxChanges = 4;  // one of each TerminalChange
TerminalChange pushed[kMaxChanges];
volatile std::sig_atomic_t pushed_count = 0;
// Set while a stopped (or stopping) run has given the terminal back; the changes stay pushed
// so that a continue can make them again.
volatile std::sig_atomic_t given_back = 0;

// A few sequences gathered into one write; async-signal-safe (WriteAll uses only write and
// poll).
class SequenceBuffer {
 public:
  void Add(const char* sequence) {
    std::size_t length = std::strlen(sequence);
    if (used_ + length > sizeof bytes_) Flush();
    std::memcpy(bytes_ + used_, sequence, length);
    used_ += length;
  }
  void Flush() {
    WriteAll(output_fd, std::string_view(bytes_, used_));  // a terminal gone: nobody to tell
    used_ = 0;
  }

 private:
  char bytes_[64];
  std::size_t used_ = 0;
};

// Retried when a signal interrupts it; safe in a signal handler.
void SetInput(const termios& settings) {
  while (tcsetattr(input_fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

// Each change as the terminal is told it, and its undo; raw input is the keyboard's settings
// instead of a sequence.
struct ChangeSequences {
  const char* make;
  const char* undo;
};

ChangeSequences SequencesOf(TerminalChange change) {
  switch (change) {
    case TerminalChange::kRawInput:
      break;
    case TerminalChange::kAlternateScreen:
      return {sequences::kEnterAlternateScreen, sequences::kLeaveAlternateScreen};
    case TerminalChange::kHiddenCursor:
      return {sequences::kHideCursor, sequences::kShowCursor};
    case TerminalChange::kColours:
      return {"", sequences::kResetColours};  // the frames set them
  }
  return {"", ""};
}

void Make(TerminalChange change, SequenceBuffer& out) {
  if (change == TerminalChange::kRawInput) {
    out.Flush();  // what was asked before it goes first
    SetInput(raw_input);
  } else {
    out.Add(SequencesOf(change).make);
  }
}

void Undo(TerminalChange change, SequenceBuffer& out) {
  if (change == TerminalChange::kRawInput) {
    out.Flush();
    SetInput(saved_input);
  } else {
    out.Add(SequencesOf(change).undo);
  }
}

// Undoes every pushed change, last first, leaving them pushed; async-signal-safe.
void UndoPushed() {
  if (given_back) return;
  SequenceBuffer out;
  for (int i = pushed_count - 1; i >= 0; --i) Undo(pushed[i], out);
  out.Flush();
}

void WakeForRepaint() {
  repaint_pending = 1;
  if (wake_write_fd >= 0) {
    char wake = 0;
    ssize_t ignored = write(wake_write_fd, &wake, 1);  // a full pipe is already awake
    (void)ignored;
  }
}

// After a stop: the changes again, oldest first, once the run is back in the foreground (in
// the background it would only stop again, or take the terminal from the shell).
void RemakeIfForeground() {
  if (!given_back) return;
  int terminal = isatty(output_fd) ? output_fd : input_fd;
  // A terminal that is not ours to control (no job control on it) is taken back at once.
  pid_t foreground = tcgetpgrp(terminal);
  if (foreground != -1 && foreground != getpgrp()) return;
  SequenceBuffer out;
  for (int i = 0; i < pushed_count; ++i) Make(pushed[i], out);
  out.Flush();
  given_back = 0;
  WakeForRepaint();
}

extern "C" void OnEndingSignal(int signal_number) {
  RemoveSignalCleanupFile();
  UndoPushed();
  _exit(SignalExitStatus(signal_number));
}

void TakeDefaultAndRaise(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

extern "C" void OnFault(int signal_number) {
  RemoveSignalCleanupFile();
  UndoPushed();
  // The default action (a core dump, where allowed) tells what went wrong; a fault that
  // raise() does not end comes back as soon as the handler returns.
  TakeDefaultAndRaise(signal_number);
}

extern "C" void OnStop(int signal_number) {
  int saved_errno = errno;
  UndoPushed();
  given_back = 1;
  struct sigaction ours {};
  sigaction(signal_number, nullptr, &ours);
  TakeDefaultAndRaise(signal_number);  // stops here until continued
  sigaction(signal_number, &ours, nullptr);
  RemakeIfForeground();  // when SIGCONT is ignored and so has not done it
  errno = saved_errno;
}

extern "C" void OnContinue(int) {
  int saved_errno = errno;
  if (given_back) {
    RemakeIfForeground();
  } else {
    WakeForRepaint();  // stopped by SIGSTOP: others may have drawn over the window
  }
  errno = saved_errno;
}

extern "C" void OnWindowResize(int) {
  int saved_errno = errno;
  WakeForRepaint();
  errno = saved_errno;
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;  // repaints then wake only via EINTR
  wake_read_fd = fds[0];
  wake_write_fd = fds[1];
}

void CloseWakePipe() {
  if (wake_read_fd >= 0) close(wake_read_fd);
  if (wake_write_fd >= 0) close(wake_write_fd);
  wake_read_fd = wake_write_fd = -1;
}

bool DrainWakePipe() {
  bool drained = false;
  char buffer[64];
  while (wake_read_fd >= 0 && read(wake_read_fd, buffer, sizeof buffer) > 0) drained = true;
  return drained;
}

termios RawSettings(termios settings) {
  // Every key as it is typed, unechoed; Ctrl-C, Ctrl-S, Ctrl-V, Ctrl-Z and CR arrive as their
  // bytes.
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

struct sigaction ActionOf(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No handler runs inside another that touches the same state.
  action.sa_mask = EndingSignalsHeld::Held();
  sigaddset(&action.sa_mask, SIGWINCH);
  return action;
}

}  // namespace

TerminalSession::TerminalSession(int input, int output) {
  if (session_active) throw std::logic_error("a terminal session is already active");
  session_active = 1;
  input_fd = input;
  output_fd = output;
  pushed_count = 0;
  given_back = 0;
  repaint_pending = 0;
  OpenWakePipe();
  // Handlers first: from the moment the settings change, a signal must be able to undo it.
  InstallHandlers();
  termios settings{};
  if (isatty(input_fd) && tcgetattr(input_fd, &settings) == 0) {
    saved_input = settings;
    raw_input = RawSettings(settings);
    input_is_terminal_ = true;
    // TCSANOW, not TCSAFLUSH: keys typed before the start are answers too.
    Apply({TerminalChange::kRawInput});
  }
}

TerminalSession::~TerminalSession() {
  RestoreAll();
  CloseWakePipe();
  session_active = 0;
}

void TerminalSession::Apply(std::initializer_list<TerminalChange> changes) {
  EndingSignalsHeld held;
  SequenceBuffer out;
  for (TerminalChange change : changes) {
    bool already = false;
    for (int i = 0; i < pushed_count; ++i) already = already || pushed[i] == change;
    if (already || pushed_count == kMaxChanges) continue;
    pushed[pushed_count] = change;
    pushed_count = pushed_count + 1;
    if (!given_back) Make(change, out);
  }
  out.Flush();
}

void TerminalSession::RestoreAll() {
  // Nothing taken, nothing to give back: the handlers change neither count.
  if (pushed_count == 0 && !given_back) return;
  EndingSignalsHeld held;
  UndoPushed();
  pushed_count = 0;
  given_back = 0;
}

int TerminalSession::ResizeWakeFd() const { return wake_read_fd; }

bool TerminalSession::TakeResize() {
  // Drained before the flag is read: a repaint asked for in between is seen now or next time.
  bool drained = DrainWakePipe();
  bool flagged = repaint_pending != 0;
  repaint_pending = 0;
  return drained || flagged;
}

void TerminalSession::EndAsSignalled(int signal_number) {
  EndingSignalsHeld held;
  OnEndingSignal(signal_number);
  _exit(SignalExitStatus(signal_number));  // not reached
}

void TerminalSession::InstallHandlers() {
  // One call per signal; a signal ignored at start (nohup, a background job) stays ignored.
  SignalsHeld held;
  struct sigaction ignore = ActionOf(SIG_IGN, 0);
  TakeSignal(SIGPIPE, ignore, false);  // a closed pipe shows as a failed write instead
  TakeSignal(SIGXFSZ, ignore, false);  // a file over the size limit too: the disk is full
  struct sigaction ending = ActionOf(OnEndingSignal, 0);
  for (int signal_number : EndingSignals()) TakeSignal(signal_number, ending, true);
  struct sigaction fault = ActionOf(OnFault, 0);
  for (int signal_number : FaultSignals()) TakeSignal(signal_number, fault, true);
  struct sigaction stop = ActionOf(OnStop, SA_RESTART);
  for (int signal_number : StopSignals()) TakeSignal(signal_number, stop, true);
  TakeSignal(SIGCONT, ActionOf(OnContinue, SA_RESTART), true);
  TakeSignal(SIGWINCH, ActionOf(OnWindowResize, SA_RESTART), false);
  NoteSignalsTaken();
}

}  // namespace deadkeys
