// The one owner of what a run changes on its terminal. Every change is made through it and
// pushes the step that undoes it as it is made; the normal end of the run undoes them all,
// last first. The host also serves an emergency path (its signal handlers, or its console
// events) that undoes whatever is still pushed, using static data only, so that no way out
// leaves the terminal changed.
#pragma once

#include <initializer_list>

namespace deadkeys {

enum class TerminalChange {
  kRawInput,         // keys one by one and unechoed, Ctrl-C and Ctrl-Z as keys
  kAlternateScreen,  // the grid's own screen; leaving it brings the normal one back as it was
  kHiddenCursor,     // undone by showing the cursor
  kColours,          // colours set by the frames; undone by resetting them
};

class TerminalState {
 public:
  virtual ~TerminalState() = default;
  // Makes the changes in order, each pushed with its undo step; a change already pushed is
  // not made again.
  virtual void Apply(std::initializer_list<TerminalChange> changes) = 0;
  // The normal end: undoes every pushed change, last first, and forgets them. Later calls
  // do nothing.
  virtual void RestoreAll() = 0;
};

}  // namespace deadkeys
