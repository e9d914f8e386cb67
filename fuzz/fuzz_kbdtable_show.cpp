// Fuzzes `kbdtable show` on any layout file: it ends with status 0 or 1, never otherwise, and
// always prints a report; it leaves the file as it was and no file open. Its report is what
// `export` and `card` build on, so a layout that crashes it would crash them too.
//
// Input: one byte of choices (the code page: 1252, 850 or 437), then the layout bytes (the
// same form as fuzz_kbdtable_export's, so the two can share seeds).
#include <cstdint>
#include <string>

#include "kbdtable_harness.h"

using namespace deadkeys;
using fuzzing::Require;
using fuzzing::KbdtableRun;
using fuzzing::RunKbdtableOn;

namespace {

const char* const kCodePages[] = {"1252", "850", "437"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string code_page = kCodePages[data[0] % 3];
  std::string layout(reinterpret_cast<const char*>(data + 1), size - 1);

  MemoryHostFiles drive;
  drive.PutFile("/d/KBDSP.KBD", layout);
  KbdtableRun show = RunKbdtableOn(drive, {"show", "--codepage", code_page, "/d/KBDSP.KBD"});
  Require(show.status == 0 || show.status == 1);
  Require(show.out_bytes > 0);
  Require(drive.FileBytes("/d/KBDSP.KBD") == layout);
  Require(drive.OpenHandles() == 0);
  return 0;
}
