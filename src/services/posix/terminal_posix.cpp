#include "services/posix/terminal_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "services/posix/signal_cleanup_posix.h"

namespace deadkeys {

namespace {

// Shared with the signal handlers, hence plain static storage.
volatile std::sig_atomic_t session_active = 0;
int input_fd = -1;
int output_fd = -1;
termios saved_input{};
volatile std::sig_atomic_t input_saved = 0;
volatile std::sig_atomic_t graphics_shown = 0;
volatile std::sig_atomic_t resize_pending = 0;
int wake_read_fd = -1;
int wake_write_fd = -1;

// Colours back to normal, cursor shown, normal screen back.
constexpr char kLeaveGraphics[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void WriteLeaveGraphics() {
  ssize_t ignored = write(output_fd, kLeaveGraphics, sizeof kLeaveGraphics - 1);
  (void)ignored;  // nothing better to do on the way out
}

// Retried when a signal interrupts it; safe in a signal handler.
void ApplyInputSettings(const termios& settings) {
  while (tcsetattr(input_fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

void RestoreInputSettings() { ApplyInputSettings(saved_input); }

extern "C" void OnEndingSignal(int signal_number) {
  RemoveSignalCleanupFile();
  if (graphics_shown) WriteLeaveGraphics();
  if (input_saved) RestoreInputSettings();
  _exit(128 + signal_number);
}

extern "C" void OnWindowResize(int) {
  int saved_errno = errno;
  resize_pending = 1;
  if (wake_write_fd >= 0) {
    char wake = 0;
    ssize_t ignored = write(wake_write_fd, &wake, 1);  // a full pipe is already awake
    (void)ignored;
  }
  errno = saved_errno;
}

bool IsEndingSignal(int signal_number) { return signal_number != SIGWINCH && signal_number != SIGPIPE; }

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;  // resizes then wake only via EINTR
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
  // Every key as it is typed, unechoed; Ctrl-C, Ctrl-S, Ctrl-V and CR arrive as their bytes.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace

TerminalSession::TerminalSession(int input, int output) {
  if (session_active) throw std::logic_error("a terminal session is already active");
  session_active = 1;
  input_fd = input;
  output_fd = output;
  graphics_shown = 0;
  resize_pending = 0;
  OpenWakePipe();
  // Handlers first: from the moment the settings change, a signal must be able to undo it.
  InstallHandlers();
  termios settings{};
  if (isatty(input_fd) && tcgetattr(input_fd, &settings) == 0) {
    saved_input = settings;
    input_saved = 1;
    input_is_terminal_ = true;
    // TCSANOW, not TCSAFLUSH: keys typed before the start are answers too.
    termios raw = RawSettings(settings);
    ApplyInputSettings(raw);
  }
}

TerminalSession::~TerminalSession() {
  {
    EndingSignalsHeld held;
    if (graphics_shown) WriteLeaveGraphics();
    graphics_shown = 0;
    RestoreInput();
  }
  RestoreHandlers();
  CloseWakePipe();
  session_active = 0;
}

void TerminalSession::SetGraphicsShown(bool shown) { graphics_shown = shown ? 1 : 0; }

void TerminalSession::RestoreInput() {
  if (!input_saved) return;
  RestoreInputSettings();
  input_saved = 0;
}

int TerminalSession::ResizeWakeFd() const { return wake_read_fd; }

bool TerminalSession::TakeResize() {
  // Drained before the flag is read: a resize that comes in between is seen now or next time.
  bool drained = DrainWakePipe();
  bool flagged = resize_pending != 0;
  resize_pending = 0;
  return drained || flagged;
}

void TerminalSession::InstallHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    int signal_number = kSignals[i];
    sigaction(signal_number, nullptr, &old_actions_[i]);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (signal_number == SIGPIPE) {
      action.sa_handler = SIG_IGN;  // a closed pipe shows as a failed write instead
    } else if (signal_number == SIGWINCH) {
      action.sa_handler = OnWindowResize;
      action.sa_flags = SA_RESTART;
    } else {
      // A signal ignored at start (nohup, a background job) stays ignored.
      if (old_actions_[i].sa_handler == SIG_IGN) continue;
      action.sa_handler = OnEndingSignal;
      for (int other : kSignals) {
        if (IsEndingSignal(other)) sigaddset(&action.sa_mask, other);
      }
    }
    sigaction(signal_number, &action, nullptr);
  }
}

void TerminalSession::RestoreHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_actions_[i], nullptr);
}

}  // namespace deadkeys
