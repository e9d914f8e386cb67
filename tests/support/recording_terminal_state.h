// A terminal owner for tests of the displays: it changes nothing and notes each call, in the
// log it is given (which may also hold what the display wrote, to show the order).
#pragma once

#include <string>
#include <vector>

#include "services/host/terminal_state.h"

namespace deadkeys {

class RecordingTerminalState : public TerminalState {
 public:
  explicit RecordingTerminalState(std::vector<std::string>& log) : log_(log) {}

  void Apply(std::initializer_list<TerminalChange> changes) override {
    std::string entry = "<apply";
    for (TerminalChange change : changes) entry += " " + Name(change);
    log_.push_back(entry + ">");
  }
  void RestoreAll() override { log_.push_back("<restore>"); }

 private:
  static std::string Name(TerminalChange change) {
    switch (change) {
      case TerminalChange::kRawInput:
        return "raw";
      case TerminalChange::kAlternateScreen:
        return "alternate";
      case TerminalChange::kHiddenCursor:
        return "hidden";
      case TerminalChange::kColours:
        return "colours";
    }
    return "?";
  }

  std::vector<std::string>& log_;
};

}  // namespace deadkeys
