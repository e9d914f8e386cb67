// Fuzzes `kbdtable show` on any layout file: it ends with status 0 or 1, never otherwise, and
// always prints a report; it leaves the file as it was and no file open. Its reading of the
// table and its grouping by dead key are what `export` and `card` build on.
//
// Input: a layout input (kbdtable_harness.h), the form fuzz_kbdtable_export reads too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kbdtable_harness.h"

using namespace deadkeys;
using fuzzing::KbdtableRun;
using fuzzing::Require;
using fuzzing::RunKbdtableOn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<fuzzing::LayoutInput> input = fuzzing::ReadLayoutInput(data, size);
  if (!input) return 0;
  const std::string_view layout = input->layout;

  MemoryHostFiles drive;
  drive.PutFile("/d/KBDSP.KBD", layout);
  KbdtableRun show = RunKbdtableOn(drive, {"show", "--codepage", input->code_page, "/d/KBDSP.KBD"});
  Require(show.status == 0 || show.status == 1);
  Require(show.out_bytes > 0);
  Require(drive.FileBytes("/d/KBDSP.KBD") == layout);
  Require(drive.OpenHandles() == 0);
  return 0;
}
