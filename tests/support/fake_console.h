// In-memory stand-ins for the host's display, keyboard and clock, so that whole runs can be
// checked screen row by screen row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/host/display.h"
#include "services/host/keyboard.h"
#include "services/host/timer.h"
#include "services/screen/screen.h"

namespace deadkeys {

class FakeDisplay : public Display {
 public:
  bool can_take_graphics_mode = true;

  GraphicsModeRefusal refusal;  // told when can_take_graphics_mode is false

  int start_up_column = 1;  // where the host's cursor stands before the graphics mode

  bool CanTakeGraphicsMode() override { return can_take_graphics_mode; }
  GraphicsModeRefusal WhyNoGraphicsMode() override { return refusal; }
  void EnterGraphicsMode() override { ++entered; }
  int StartUpCursorColumn() override {
    ++start_up_asked;
    return start_up_column;
  }
  void Show(const Screen& screen) override { shown = screen; }
  void FinishRow(const ByteString& row) override { finished_rows.push_back(row); }
  void EndOfRun(const std::vector<ByteString>& rows) override {
    ++ended;
    lasting_rows = rows;
  }

  // Row r of the last grid shown, as UTF-8 without trailing blanks.
  std::string Row(int row) const;
  // Every row of the last grid shown, 1 to 24.
  std::vector<std::string> Rows() const;
  std::vector<std::string> LastingRows() const;

  Screen shown;
  int entered = 0;
  int ended = 0;
  int start_up_asked = 0;
  std::vector<ByteString> finished_rows;
  std::vector<ByteString> lasting_rows;
};

// A display in the graphics mode that keeps nothing, for runs that check only what the
// program does with its files or replies: copying every grid shown would cost more than the
// run itself.
class NoDisplay : public Display {
 public:
  bool CanTakeGraphicsMode() override { return true; }
  void EnterGraphicsMode() override {}
  void Show(const Screen&) override {}
  void FinishRow(const ByteString&) override {}
  void EndOfRun(const std::vector<ByteString>&) override {}
};

// Keys typed ahead, given as text: "\r" is Enter, "\b" erases the last byte, "\x1b" erases all;
// any other byte is typed as itself. When they run out, the input ends, or, given a failure,
// cannot be read.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(std::string typed = "", std::optional<std::string> failure = {})
      : typed_(std::move(typed)), failure_(std::move(failure)) {}
  void Type(const std::string& more) { typed_ += more; }
  Key ReadKey() override;
  std::string ReadFailure() const override { return failure_.value_or(""); }
  int reads = 0;

 private:
  std::string typed_;
  std::optional<std::string> failure_;
  std::size_t next_ = 0;
};

class FakeTimer : public Timer {
 public:
  void WaitTicks(int ticks) override {
    waits.push_back(ticks);
    if (on_wait) on_wait();
  }
  std::vector<int> waits;
  std::function<void()> on_wait;  // to look at the screen during the pause
};

}  // namespace deadkeys
