// The one owner of what a run changes on its console: the input's mode and the active screen
// buffer. Each change records how to undo it as it is made; the normal end undoes them, last
// first, and a console control event's handler does the same from static data, so that no way
// out leaves the console changed. Only one may exist at a time.
#pragma once

namespace deadkeys {

class ConsoleState {
 public:
  // The console's input and its own screen buffer (the standard handles).
  ConsoleState(void* input, void* output);
  // Gives back whatever is still changed.
  ~ConsoleState();
  ConsoleState(const ConsoleState&) = delete;
  ConsoleState& operator=(const ConsoleState&) = delete;

  // Keys one by one, unechoed, Ctrl-C among them; false when the input is no console.
  bool TakeRawInput();
  // Shows the grid's own buffer in place of the console's; nullptr shows the console's again.
  void ShowBuffer(void* buffer);
  // The console's own buffer back, then the input's mode. Later calls do nothing.
  void RestoreAll();
  // The same, for the control handler, whatever the main thread is doing.
  static void RestoreInEmergency();
};

}  // namespace deadkeys
