// Fuzzes the line reader and the configuration reader on any file: reading either gives five
// base lines of at most 255 bytes and a result string no longer than they allow, or stops with
// error 62; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_reader.h"
#include "services/files/files.h"
#include "services/text/error.h"
#include "support/memory_host_files.h"

using namespace deadkeys;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryHostFiles host;
  host.PutFile("/c/KBDSP.TXT", std::string(reinterpret_cast<const char*>(data), size));
  FileServices files(host, "/c");
  files.OpenFile(FileMode::kInput, 2, ByteString("c:\\kbdsp.txt"));
  try {
    Configuration configuration = ReadConfiguration(files, 2);
    int wanted = 0;
    for (int group = 0; group < config_format::kGroups; ++group) {
      const ByteString& line = configuration.base_lines[group];
      if (line.View().size() > config_format::kLineLimit) std::abort();
      if (line.View().find('\x1A') != std::string_view::npos) std::abort();
      if (configuration.result_counts[group] > config_format::FirstBlank(line.View())) std::abort();
      wanted += configuration.result_counts[group];
    }
    if (configuration.result_string.Length() != wanted) std::abort();
  } catch (const RaisedError& error) {
    if (error.number != kInputPastEnd) std::abort();
  }
  files.CloseAll();
  if (host.OpenHandles() != 0) std::abort();
  return 0;
}
