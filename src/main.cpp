// deadkeys: reads the host options, then runs the program on the terminal and the host's
// files, with drive C standing for a host folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "run/program.h"
#include "run/run_context.h"
#include "services/console/console.h"
#include "services/files/files.h"
#include "services/host/host_factory.h"
#include "services/host/standard_streams.h"

namespace {

constexpr const char* kUsage = "usage: deadkeys [--drive-c DIR] [--help] [--version]\n";

constexpr const char* kHelp =
    "deadkeys rewrites the dead-key composition table of the Spanish or Portuguese\n"
    "keyboard layout file (c:\\windows\\system\\kbdsp.kbd or kbdpo.kbd) from the\n"
    "ten-line text file beside it (kbdsp.txt or kbdpo.txt). It asks which keyboard to\n"
    "update in an 80 x 25 screen, in Spanish.\n"
    "\n"
    "  --drive-c DIR  the folder that stands for drive C (default: the current folder)\n"
    "  --help         this text\n"
    "  --version      the program's name and version\n";

struct Options {
  std::string drive_c = ".";
  bool help = false;
  bool version = false;
};

// The options, or nothing when they cannot be used (the reason is on standard error).
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--drive-c" && i + 1 < argc) {
      options.drive_c = argv[++i];
    } else if (arg.starts_with("--drive-c=")) {
      options.drive_c = std::string(arg.substr(std::string_view("--drive-c=").size()));
    } else {
      std::fputs(kUsage, stderr);
      return std::nullopt;
    }
  }
  std::error_code error;
  if (!std::filesystem::is_directory(options.drive_c, error)) {
    std::fprintf(stderr, "deadkeys: %s: no such folder\n", options.drive_c.c_str());
    std::fputs(kUsage, stderr);
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  deadkeys::OpenMissingStandardStreams();
  std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return deadkeys::kExitBadOptions;
  if (options->help) {
    std::fputs(kHelp, stdout);
    return deadkeys::kExitDone;
  }
  if (options->version) {
    std::puts("deadkeys " DEADKEYS_VERSION);
    return deadkeys::kExitDone;
  }
  std::unique_ptr<deadkeys::ConsoleSession> host = deadkeys::MakeConsoleSession();
  try {
    deadkeys::ConsoleHost parts = host->Parts();
    std::unique_ptr<deadkeys::HostFiles> host_files = deadkeys::MakeHostFiles();
    deadkeys::Console console(parts.display, parts.keyboard, parts.timer);
    deadkeys::FileServices files(*host_files, options->drive_c);
    int status = deadkeys::RunProgram(console, files);
    // Said once the terminal is back, so that it stays readable.
    host.reset();
    for (const std::string& notice : files.TakeNotices()) {
      std::fprintf(stderr, "deadkeys: %s\n", notice.c_str());
    }
    return status;
  } catch (const std::exception& failure) {
    // Not one of the program's own failures; the host's destructor still gives the
    // terminal back before the reason is printed.
    host.reset();
    std::fprintf(stderr, "deadkeys: %s\n", failure.what());
    return deadkeys::kExitFailed;
  }
}
