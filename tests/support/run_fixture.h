// A whole run of the program through the in-memory console, on a temporary drive folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/run_ending.h"
#include "services/files/files.h"
#include "services/host/host_files.h"
#include "support/fake_console.h"
#include "support/temp_drive.h"
#include "support/temp_history.h"

namespace deadkeys {

inline constexpr const char* kSpanishLayout = "WINDOWS/SYSTEM/KBDSP.KBD";
inline constexpr const char* kSpanishConfig = "WINDOWS/SYSTEM/KBDSP.TXT";
inline constexpr const char* kPortugueseLayout = "WINDOWS/SYSTEM/KBDPO.KBD";
inline constexpr const char* kPortugueseConfig = "WINDOWS/SYSTEM/KBDPO.TXT";
// When the runs' rewrites happen, as their history records it.
inline constexpr std::int64_t kRunTime = 1797940800;  // 2026-12-22 12:00 UTC

// The error trap's line for a number that is not one of its own: the number in its print zone,
// then the text.
std::string TrapLine(int number, const std::string& text);

class RunFixture : public ::testing::Test {
 protected:
  // Runs the program with these keys typed ahead; returns its exit status.
  int Run(const std::string& keys);
  // The same through another host file layer (such as one that injects faults).
  int RunWith(HostFiles& host, const std::string& keys);
  // The same on the file services given (drive C in an image, say); the history goes through
  // history_host, or the real host.
  int RunOn(FileServices& files, const std::string& keys, HostFiles* history_host = nullptr);

  // The rows of the last screen shown, 1 to 24, as UTF-8.
  std::vector<std::string> Rows() const { return display.Rows(); }
  std::string Row(int row) const { return display.Row(row); }
  std::vector<std::string> LastingRows() const { return display.LastingRows(); }
  // The staging files or other leftovers beside the layout files.
  std::vector<std::string> SystemFolder() const { return drive.List("WINDOWS/SYSTEM"); }
  // Lines with "{C}" standing for the drive folder, as the run names it.
  std::vector<std::string> WithDrive(std::vector<std::string> lines) const;

  TempDrive drive;
  // The history of the runs' rewrites, made through the host each run is given.
  TempHistory history;
  bool keep_history = true;  // false runs the program without one
  FakeDisplay display;
  // When set, the keys after those a run is given cannot be read, for this reason.
  std::optional<std::string> keyboard_failure;
  RunEnding ending;  // how the last run ended and what it knew
  FakeTimer timer;
  std::vector<std::string> rows_during_pause;  // the screen when the pause began
  Screen::Palette palette_during_pause{};
};

}  // namespace deadkeys
