// Fuzzes `kbdtable export` on any layout file: it ends with status 0 or 1 and never otherwise;
// an export that succeeds is a configuration from which deadkeys rebuilds the same table (byte
// for byte when no difference was listed, else every composition that could be typed, and at
// most a space entry more), checked by a whole update run on the layout and the exported file.
// `show` on the same bytes has a target of its own, fuzz_kbdtable_show.
//
// Input: a layout input (kbdtable_harness.h), the form fuzz_kbdtable_show reads too.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kbdtable/composition_table.h"
#include "kbdtable/rewrite_preview.h"
#include "kbdtable_harness.h"
#include "layout/known_layouts.h"
#include "run/program.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "support/fake_console.h"

using namespace deadkeys;
using fuzzing::KbdtableRun;
using fuzzing::Require;
using fuzzing::RunKbdtableOn;

namespace {

// The layout rewritten by deadkeys from the configuration, or nothing when the run failed. The
// keyboard is the one the export planned for: the table start's own, else the first.
std::optional<std::string> UpdateWith(const std::string& layout, const std::string& config,
                                      const KnownLayout& keyboard) {
  const std::string stem =
      std::string("/c/WINDOWS/SYSTEM/KBD") + (keyboard.choice == 1 ? "SP" : "PO");
  MemoryHostFiles host;
  host.PutFile(stem + ".KBD", layout);
  host.PutFile(stem + ".TXT", config);
  NoDisplay display;  // only the files and the status are checked
  // On when the table stands elsewhere than this keyboard has it.
  FakeKeyboard keyboard_keys(std::to_string(keyboard.choice) + "\rs\r");
  FakeTimer timer;
  Console console(display, keyboard_keys, timer);
  FileServices files(host, "/c");
  if (RunProgram(console, files) != 0) return std::nullopt;
  return host.FileBytes(stem + ".KBD");
}

// What typing gives: for each dead key and base character with a result, the first such entry's.
std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t> TypedCompositions(
    const CompositionTable& table) {
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t> typed;
  for (const TableEntry& entry : table.entries) {
    if (entry.result) typed.emplace(std::pair{entry.dead_key, entry.base}, *entry.result);
  }
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<fuzzing::LayoutInput> input = fuzzing::ReadLayoutInput(data, size);
  if (!input) return 0;
  const std::string layout(input->layout);

  MemoryHostFiles drive;
  drive.PutFile("/d/KBDSP.KBD", layout);
  KbdtableRun exported = RunKbdtableOn(
      drive, {"export", "--codepage", input->code_page, "/d/KBDSP.KBD", "-o", "/d/OUT.TXT"});
  Require(exported.status == 0 || exported.status == 1);
  Require(drive.FileBytes("/d/KBDSP.KBD") == layout);
  Require(drive.OpenHandles() == 0);
  std::optional<std::string> config = drive.FileBytes("/d/OUT.TXT");
  Require(config.has_value() == (exported.status == 0));
  Require(drive.Names("/d").size() == (config ? 2u : 1u));  // no staging file left
  if (!config) return 0;

  // deadkeys refuses a file without the signature whatever the configuration says.
  CompositionTable old_table = DecodeCompositionTable(layout);
  if (old_table.HasProblem(TableProblemKind::kNoSignature)) return 0;
  std::optional<std::string> rewritten =
      UpdateWith(layout, *config, PlannedLayoutForTableStart(old_table.table_start));
  Require(rewritten.has_value());
  CompositionTable new_table = DecodeCompositionTable(*rewritten);
  if (exported.err.empty()) {
    Require(SameTableBytes(old_table, new_table));
  } else {
    // Listed differences change nothing that could be typed before; the one thing added is
    // the space entry of a group that had none.
    auto old_typed = TypedCompositions(old_table);
    auto new_typed = TypedCompositions(new_table);
    for (const auto& [keys, result] : old_typed) {
      auto found = new_typed.find(keys);
      Require(found != new_typed.end() && found->second == result);
    }
    for (const auto& [keys, result] : new_typed)
      Require(old_typed.count(keys) || keys.second == ' ');
  }
  return 0;
}
