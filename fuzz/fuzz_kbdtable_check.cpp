// Fuzzes `kbdtable check` on any configuration file, alone or with a layout to preview the
// rewrite on: it ends with status 0 or 1, and it reports no problem only when deadkeys takes the
// configuration, writes the layout, and `kbdtable show` finds no problem in what it wrote.
//
// Input: one byte of choices (bits 0-1: the code page, 1252, 850 or 437; bit 2: check with the
// layout too), then the configuration bytes.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdtable/composition_table.h"
#include "kbdtable_harness.h"
#include "run/program.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "support/fake_console.h"
#include "support/layout_images.h"

using namespace deadkeys;
using fuzzing::Require;
using fuzzing::RunKbdtableOn;

namespace {

const char* const kCodePages[] = {"1252", "850", "437", "1252"};
const std::string kFolder = "/c/WINDOWS/SYSTEM";
const std::string kLayoutPath = kFolder + "/KBDSP.KBD";
const std::string kConfigPath = kFolder + "/KBDSP.TXT";

// A Spanish layout with its table where deadkeys expects it: the space-bar entry of each group.
const std::string kLayout = testing::LayoutFile("\xB4 ` ^ \xA8 ~ ", "\xB4`^\xA8~");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string code_page = kCodePages[data[0] & 3];
  bool with_layout = (data[0] & 4) != 0;
  std::string_view config(reinterpret_cast<const char*>(data + 1), size - 1);

  MemoryHostFiles drive;
  drive.PutFile(kLayoutPath, kLayout);
  drive.PutFile(kConfigPath, config);
  std::vector<std::string> check = {"check", "--codepage", code_page, kConfigPath};
  if (with_layout) check.push_back(kLayoutPath);
  int status = RunKbdtableOn(drive, check).status;
  Require(status == 0 || status == 1);
  Require(drive.FileBytes(kLayoutPath) == kLayout);  // check never writes
  Require(drive.OpenHandles() == 0);
  if (status != 0) return 0;

  NoDisplay display;  // only the files and the status are checked
  FakeKeyboard keyboard("1\r");
  FakeTimer timer;
  Console console(display, keyboard, timer);
  FileServices files(drive, "/c");
  Require(RunProgram(console, files) == 0);
  // What `show` says of the written file: its status is whether the decoded table has a
  // problem. Its report is left to fuzz_kbdtable_show, which fuzzes it on any layout.
  std::optional<std::string> written = drive.FileBytes(kLayoutPath);
  Require(written.has_value());
  Require(DecodeCompositionTable(*written).problems.empty());
  return 0;
}
