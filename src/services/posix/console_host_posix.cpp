#include "services/posix/console_host_posix.h"

#include <sys/stat.h>

#include "services/console/terminal_display.h"
#include "services/console/transcript_display.h"
#include "services/host/standard_streams.h"
#include "services/posix/keyboard_posix.h"
#include "services/posix/terminal_port_posix.h"
#include "services/posix/terminal_posix.h"
#include "services/posix/timer_posix.h"
#include "services/posix/write_all_posix.h"

namespace deadkeys {

namespace {

// Whether the input is the output's own terminal, so that what the terminal answers to a
// question on the output arrives on the input.
bool SameTerminal(int input_fd, int output_fd) {
  struct stat input {};
  struct stat output {};
  return isatty(input_fd) && isatty(output_fd) && fstat(input_fd, &input) == 0 &&
         fstat(output_fd, &output) == 0 && input.st_rdev == output.st_rdev;
}

}  // namespace

struct PosixConsoleHost::State {
  State(int input_fd, int output_fd)
      : session(input_fd, output_fd),
        port(output_fd, ReportReader(input_fd, output_fd)),
        output(output_fd) {
    if (isatty(output_fd)) {
      terminal_display =
          std::make_unique<TerminalDisplay>(port, TerminalSettings::FromEnvironment(), session);
    } else {
      transcript = std::make_unique<TranscriptDisplay>(output, session, StandardError());
    }
    ResizeWatch resize{session.ResizeWakeFd(), [this] { HandleResize(); }};
    std::function<void(bool)> waiting;
    if (terminal_display) waiting = [this](bool w) { terminal_display->SetWaitingForKey(w); };
    auto source = KeyDecoder::Source::kPipe;
    std::function<void()> terminal_gone;
    if (session.InputIsTerminal()) {
      source = KeyDecoder::Source::kTerminal;
      // A closed terminal whose hangup did not end the run (hangups ignored) ends it now.
      terminal_gone = [] { TerminalSession::EndAsSignalled(SIGHUP); };
    }
    keyboard = std::make_unique<PosixKeyboard>(input_fd, source, resize, waiting, terminal_gone);
    timer = std::make_unique<PosixTimer>(resize);
  }

  FdTerminalPort::ReportReader ReportReader(int input_fd, int output_fd) {
    if (!session.InputIsTerminal() || !SameTerminal(input_fd, output_fd)) return {};
    // The keyboard reads the answer, as it reads every byte of the input.
    return [this](std::chrono::milliseconds within) { return keyboard->AwaitCursorReport(within); };
  }

  void HandleResize() {
    if (session.TakeResize() && terminal_display) terminal_display->WindowResized();
  }

  Display& display() {
    if (terminal_display) return *terminal_display;
    return *transcript;
  }

  // First in, last out: the terminal is given back after everything that writes to it is gone.
  TerminalSession session;
  FdTerminalPort port;
  FdTextOutput output;
  std::unique_ptr<TerminalDisplay> terminal_display;
  std::unique_ptr<TranscriptDisplay> transcript;
  std::unique_ptr<PosixKeyboard> keyboard;
  std::unique_ptr<PosixTimer> timer;
};

PosixConsoleHost::PosixConsoleHost(int input_fd, int output_fd)
    : state_(std::make_unique<State>(input_fd, output_fd)) {}

PosixConsoleHost::~PosixConsoleHost() = default;

ConsoleHost PosixConsoleHost::Parts() {
  return ConsoleHost{state_->display(), *state_->keyboard, *state_->timer};
}

std::unique_ptr<PosixConsoleHost> MakePosixConsoleHost(int input_fd, int output_fd) {
  return std::make_unique<PosixConsoleHost>(input_fd, output_fd);
}

}  // namespace deadkeys
