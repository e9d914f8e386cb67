/*
 * Puts the text into an in-memory drive and has the program's own file services and configuration
 * reader read it from there.
 */
#include "table/config_text.h"

#include "config/config_reader.h"
#include "services/text/error.h"
#include "services/files/files.h"
#include "services/files/memory_host_files.h"

namespace deadkeys {

namespace {
constexpr int kConfigurationFile = 2;  // the number the program reads its configuration as
}  // namespace

std::optional<Configuration> ReadConfigurationText(std::string_view text) {
  MemoryHostFiles drive;
  // The same file as the c: path opened below, spelled as a host path; the two have to be changed
  // together.
  drive.PutFile("/c/WINDOWS/SYSTEM/KBDSP.TXT", text);
  FileServices files(drive, "/c");
  try {
    files.OpenFile(FileMode::kInput, kConfigurationFile, ByteString("c:\\windows\\system\\kbdsp.txt"));
    Configuration configuration = ReadConfiguration(files, kConfigurationFile);
    files.CloseFile(kConfigurationFile);
    return configuration;
  } catch (const RaisedError&) {
    // A RaisedError from opening, reading or closing ends here; other exceptions pass to the
    // caller.
    return std::nullopt;
  }
}

}  // namespace deadkeys
