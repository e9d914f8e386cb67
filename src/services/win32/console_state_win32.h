// The one owner of what a run changes on its console: the input's mode and the active screen
// buffer. Each change records how to undo it as it is made; the normal end undoes them, last
// first, and a console control event's handler does the same from static data, so that no way
// out leaves the console changed. Only one may exist at a time.
#pragma once

#include "services/host/terminal_state.h"

namespace deadkeys {

// The raw input and the grid's buffer are the console's changes; the hidden cursor and the
// colours belong to the grid's own buffer and go with it.
class ConsoleState : public TerminalState {
 public:
  // The console's input and its own screen buffer (the standard handles). With
  // `window_events` raw input also reports changes of the buffer's size, which a display that
  // fills the window redraws on.
  ConsoleState(void* input, void* output, bool window_events = false);
  bool InputIsConsole() const;
  // Gives back whatever is still changed.
  ~ConsoleState() override;
  ConsoleState(const ConsoleState&) = delete;
  ConsoleState& operator=(const ConsoleState&) = delete;

  // The buffer kAlternateScreen shows; nullptr shows the console's own again.
  void SetGridBuffer(void* buffer);
  void Apply(std::initializer_list<TerminalChange> changes) override;
  // The console's own buffer back, then the input's mode. Later calls do nothing.
  void RestoreAll() override;
  // The same, for the control handler, whatever the main thread is doing.
  static void RestoreInEmergency();
};

}  // namespace deadkeys
