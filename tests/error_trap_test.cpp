#include "run/error_trap.h"

#include <gtest/gtest.h>

#include <string>

#include "services/host/host_factory.h"
#include "services/text/cp437.h"
#include "services/text/error.h"
#include "support/fake_console.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

struct TrapCase {
  int error_number;
  int stage;
  std::string language_code;
  std::vector<std::string> want_rows;
};

TEST(ErrorTrapTest, OneMessageChosenByNumberAndStage) {
  const std::string invalid = "función no válida" + std::string(11, ' ');
  TrapCase cases[] = {
      {5, 2, "sp", {invalid + " 2"}},
      {5, 3, "sp", {invalid + " 3"}},
      {53, 2, "sp", {"fichero kbdsp.txt no encontrado, en  2 , cerrar"}},
      {53, 1, "sp", {"fichero kbdsp.kbd no encontrado, en  1 , cerrar"}},
      {53, 1, "po", {"fichero kbdpo.kbd no encontrado, en  1 , cerrar"}},
      {70, 2, "sp", {"", "ficheros aún abiertos, reiniciar"}},
      {62, 2, "sp", {" 62" + std::string(11, ' ') + "error no previsto"}},
      {75, 1, "sp", {" 75" + std::string(11, ' ') + "error no previsto"}},
      {6, 3, "sp", {" 6" + std::string(12, ' ') + "error no previsto"}},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.error_number);
    FakeDisplay display;
    FakeKeyboard keyboard;
    FakeTimer timer;
    Console console(display, keyboard, timer);
    console.SetScreenMode(Console::kGraphicsMode);
    TempDrive drive;
    std::unique_ptr<HostFiles> host = MakeHostFiles();
    FileServices files(*host, drive.root().string());
    const KnownLayout* layout = nullptr;
    for (const KnownLayout& known : kKnownLayouts) {
      if (c.language_code == known.language_code) layout = &known;
    }
    RunContext run{console, files, c.stage, layout};
    EXPECT_EQ(HandleError(run, c.error_number), 1);
    std::vector<std::string> rows = display.Rows();
    rows.resize(c.want_rows.size());
    EXPECT_EQ(rows, c.want_rows);
    std::vector<std::string> lasting;
    for (const std::string& row : c.want_rows) {
      if (!row.empty()) lasting.push_back(row);
    }
    EXPECT_EQ(display.LastingRows(), lasting);
    EXPECT_TRUE(timer.waits.empty());
    EXPECT_EQ(display.ended, 1);
  }
}

// The stage-4 message, printed before the mode could be set, starts where the host's cursor
// stood, with the fit rule and the zone gap counted from there; the row holds only what the
// trap wrote, as the cells before it are the host's.
TEST(ErrorTrapTest, TheStageFourMessageStartsWhereTheCursorStood) {
  const std::string invalid = "función no válida";
  struct StartCase {
    int column;
    std::vector<std::string> want_rows;
  } cases[] = {
      {1, {invalid + std::string(11, ' ') + " 4"}},
      {4, {invalid + std::string(8, ' ') + " 4"}},    // after "abc": zone 29 all the same
      {30, {invalid + std::string(10, ' ') + " 4"}},  // the gap reaches the last zone, 57
      {40, {invalid, " 4"}},                          // ends in column 57: a new row
      // Just fits, up to column 80, after which the cursor is on the next row at once.
      {64, {invalid, std::string(14, ' ') + " 4"}},
      {65, {"", invalid + std::string(11, ' ') + " 4"}},   // does not fit: a new row first
      {120, {"", invalid + std::string(11, ' ') + " 4"}},  // a wider window: from column 80
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.column);
    FakeDisplay display;
    display.can_take_graphics_mode = false;
    display.start_up_column = c.column;
    FakeKeyboard keyboard;
    FakeTimer timer;
    Console console(display, keyboard, timer);
    TempDrive drive;
    std::unique_ptr<HostFiles> host = MakeHostFiles();
    FileServices files(*host, drive.root().string());
    RunContext run{console, files, kStageSettingScreen};
    EXPECT_THROW(console.SetScreenMode(Console::kGraphicsMode), RaisedError);
    EXPECT_EQ(HandleError(run, kIllegalFunctionCall), 1);
    std::vector<std::string> rows;
    for (const ByteString& row : display.finished_rows) rows.push_back(Cp437ToUtf8(row.View()));
    EXPECT_EQ(rows, c.want_rows);
    EXPECT_EQ(display.start_up_asked, 1);
  }
}

}  // namespace
}  // namespace deadkeys
