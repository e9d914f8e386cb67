// Fuzzes a whole run on any layout file and any configuration: the run must either write a
// table that follows the file format exactly and reads back with its own table start and dead
// keys, or leave the old file byte for byte as it was;
// it never leaves a staging file and never ends in any other way.
//
// Input: one byte of choices (bit 0: Portuguese, bit 1: answer "s" to the version question),
// two bytes of layout length (little-endian), the layout bytes, then the configuration bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/program.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "support/fake_console.h"
#include "support/memory_host_files.h"

using namespace deadkeys;

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// The table start by its definition: one past the last zero byte before the last ten bytes.
std::size_t ReferenceTableStart(std::string_view image) {
  std::size_t start = 1;
  for (std::size_t i = 0; i + 10 < image.size(); ++i) {
    if (image[i] == '\0') start = i + 2;
  }
  return start;
}

// What a written file must look like, from the old file it came from.
void CheckWrittenTable(std::string_view old, const std::string& written, int choice) {
  std::size_t start = ReferenceTableStart(old);
  Require(start >= 11);
  std::size_t prefix_length = start - 3;
  Require(written.size() > prefix_length + 1);
  auto count = static_cast<unsigned char>(written[prefix_length]);
  Require(written[prefix_length + 1] == '\0');
  Require(written.size() == prefix_length + 2 + 3u * count);
  for (std::size_t i = 0; i < prefix_length; ++i) {
    if (i == 12 || i == 13) continue;
    Require(written[i] == old[i]);
  }
  unsigned size_field = 3u * count + 405u + static_cast<unsigned>(choice);
  if (prefix_length > 12) Require(static_cast<unsigned char>(written[12]) == size_field % 256);
  if (prefix_length > 13) Require(static_cast<unsigned char>(written[13]) == size_field / 256);
  // Pairs: the five dead keys in group order, every group closed by its space-bar entry.
  std::string_view dead_keys = old.substr(start - 8, 5);
  std::size_t pairs_at = prefix_length + 2;
  int group = 0;
  for (unsigned k = 0; k < count; ++k) {
    char dead_key = written[pairs_at + 2 * k];
    char base = written[pairs_at + 2 * k + 1];
    while (group < 5 && dead_key != dead_keys[group]) ++group;
    Require(group < 5);
    if (base == ' ') ++group;
  }
  Require(group == 5);
  // The next run must find the same table start and the same dead keys.
  Require(ReferenceTableStart(written) == start);
  Require(written.substr(start - 8, 5) == dead_keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  int choice = (data[0] & 1) ? 2 : 1;
  bool answer_yes = (data[0] & 2) != 0;
  std::size_t layout_length = data[1] | (data[2] << 8);
  if (layout_length > size - 3) layout_length = size - 3;
  std::string_view layout(reinterpret_cast<const char*>(data + 3), layout_length);
  std::string_view config(reinterpret_cast<const char*>(data + 3 + layout_length),
                          size - 3 - layout_length);

  static const std::string kFolder = "/c/WINDOWS/SYSTEM";
  static const std::string kLayoutPaths[] = {kFolder + "/KBDSP.KBD", kFolder + "/KBDPO.KBD"};
  static const std::string kConfigPaths[] = {kFolder + "/KBDSP.TXT", kFolder + "/KBDPO.TXT"};
  const std::string& layout_path = kLayoutPaths[choice - 1];
  MemoryHostFiles host;
  host.PutFile(layout_path, layout);
  host.PutFile(kConfigPaths[choice - 1], config);

  NoDisplay display;  // only the files and the status are checked
  FakeKeyboard keyboard(std::to_string(choice) + "\r" + (answer_yes ? "s\r" : "n\r"));
  FakeTimer timer;
  Console console(display, keyboard, timer);
  FileServices files(host, "/c");
  int status = RunProgram(console, files);

  std::string after = host.FileBytes(layout_path).value_or("<missing>");
  Require(status == 0 || status == 1);
  if (status == 1) Require(after == layout);
  if (status == 0) CheckWrittenTable(layout, after, choice);
  Require(host.Names(kFolder).size() == 2);
  Require(host.OpenHandles() == 0);
  return 0;
}
