/*
 * Runs the whole program against fake console parts and a temporary drive. Run and RunWith each
 * supply what the next one needs and end in RunOn, which builds the console and history, calls
 * RunProgram and leaves the results in the fixture's fields.
 */
#include "support/run_fixture.h"

#include "run/program.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "services/files/history_store.h"
#include "services/host/host_factory.h"

namespace deadkeys {

std::string TrapLine(int number, const std::string& text) {
  std::string line = " " + std::to_string(number) + " ";
  // Pads to 14 columns: 70 gives " 70 ", four characters, then ten spaces before the text.
  return line + std::string(14 - line.size(), ' ') + text;
}

std::vector<std::string> RunFixture::WithDrive(std::vector<std::string> lines) const {
  const std::string root = drive.root().string();
  for (std::string& line : lines) {
    for (std::size_t at; (at = line.find("{C}")) != std::string::npos;) line.replace(at, 3, root);
  }
  return lines;
}

int RunFixture::Run(const std::string& keys) {
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  return RunWith(*host, keys);
}

int RunFixture::RunWith(HostFiles& host, const std::string& keys) {
  FileServices files(host, drive.root().string());
  return RunOn(files, keys, &host);
}

int RunFixture::RunOn(FileServices& files, const std::string& keys, HostFiles* history_host) {
  // Declared outside the if because the history store uses this host until the run ends.
  std::unique_ptr<HostFiles> own_host;
  if (!history_host) {
    own_host = MakeHostFiles();
    history_host = own_host.get();
  }
  HostFiles& host = *history_host;
  FakeKeyboard keyboard(keys, keyboard_failure);
  Console console(display, keyboard, timer);
  timer.on_wait = [this] {
    rows_during_pause = display.Rows();
    palette_during_pause = display.shown.Registers();
  };
  // A second run in the same test must not start with the first one's ending.
  ending = RunEnding{};
  HistoryStore store(host, history.Folder());
  LayoutHistory layout_history(&store, "", "deadkeys", kRunTime);
  return RunProgram(console, files, &ending, keep_history ? &layout_history : nullptr);
}

}  // namespace deadkeys
