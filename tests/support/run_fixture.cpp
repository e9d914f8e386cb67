#include "support/run_fixture.h"

#include "run/program.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "services/host/host_factory.h"

namespace deadkeys {

int RunFixture::Run(const std::string& keys) {
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  return RunWith(*host, keys);
}

int RunFixture::RunWith(HostFiles& host, const std::string& keys) {
  FakeKeyboard keyboard(keys, keyboard_failure);
  Console console(display, keyboard, timer);
  FileServices files(host, drive.root().string());
  timer.on_wait = [this] {
    rows_during_pause = display.Rows();
    palette_during_pause = display.shown.Registers();
  };
  ending = RunEnding{};
  return RunProgram(console, files, &ending);
}

}  // namespace deadkeys
