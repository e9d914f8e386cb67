// The editor's terminal on this host: the standard input and output's terminal, taken through
// the terminal session (raw keys, the alternate screen, the hidden cursor, signals and job
// control) and given back when it is destroyed or the run ends any other way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/console/editor_key_decoder.h"
#include "services/host/editor_terminal.h"
#include "services/posix/keyboard_posix.h"
#include "services/posix/terminal_port_posix.h"
#include "services/posix/terminal_posix.h"

namespace deadkeys {

class PosixEditorTerminal : public EditorTerminal {
 public:
  // Only one may exist at a time, as for any terminal session.
  PosixEditorTerminal(int input_fd, int output_fd);
  PosixEditorTerminal(const PosixEditorTerminal&) = delete;
  PosixEditorTerminal& operator=(const PosixEditorTerminal&) = delete;

  WindowSize Size() override;
  void Show(const std::vector<TextRow>& rows) override;
  EditorKey ReadKey() override;
  std::string ReadFailure() const override { return reader_.ReadFailure(); }

 private:
  void HandleResize();

  // First in, last out: the terminal is given back after everything that writes to it.
  TerminalSession session_;
  FdTerminalPort port_;
  EditorKeyDecoder decoder_;
  PosixKeyReader reader_;
  std::optional<std::vector<TextRow>> shown_;  // none: the next frame draws all of the window
  WindowSize shown_size_;
};

// Why the standard input and output cannot hold the editor; none when they can.
std::optional<std::string> WhyNoEditorTerminal(int input_fd, int output_fd);

}  // namespace deadkeys
