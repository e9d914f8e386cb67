// deadkeys: reads the host options, then runs the program on the terminal and the host's
// files, with drive C standing for a host folder or the FAT volume of a disk image file.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/ending_explanation.h"
#include "run/program.h"
#include "run/run_context.h"
#include "services/console/console.h"
#include "services/files/drive_c.h"
#include "services/files/files.h"
#include "services/files/history_place.h"
#include "services/files/history_store.h"
#include "services/host/block_device.h"
#include "services/host/host_factory.h"
#include "services/host/program_start.h"
#include "services/host/standard_streams.h"
#include "services/host/text_output.h"
#include "services/text/command_line_wording.h"

namespace {

constexpr const char* kUsage = "usage: deadkeys [--drive-c PATH] [--help] [--version]\n";

constexpr const char* kHelp =
    "deadkeys rewrites the dead-key composition table of the Spanish or Portuguese\n"
    "keyboard layout file (c:\\windows\\system\\kbdsp.kbd or kbdpo.kbd) from the\n"
    "ten-line text file beside it (kbdsp.txt or kbdpo.txt). It asks which keyboard to\n"
    "update, in Spanish, on a terminal window of at least 80 x 24.\n"
    "\n"
    "  --drive-c PATH  the folder that stands for drive C (default: the current folder),\n"
    "                  or the disk image file of the machine's drive C (a raw image or a\n"
    "                  fixed VHD; shut the machine down first)\n"
    "  -h, --help      this text\n"
    "  --version       the program's name and version\n"
    "  --              the end of the options\n";

struct Options {
  std::string drive_c_path = ".";
  deadkeys::DriveC drive_c;  // opened (an image locked) before anything is read
  bool help = false;
  bool version = false;
};

// On standard error, written whole.
void Tell(const std::string& text) { deadkeys::StandardError().Write(text); }

// Names what is wrong with the command line, then the usage line; the run does not start.
std::nullopt_t Unusable(const std::string& reason) {
  Tell("deadkeys: " + reason + '\n' + kUsage);
  return std::nullopt;
}

// The options, or nothing when they cannot be used (the reason is on standard error).
// --help and --version win over anything after them; after --, every word is an argument.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments,
                                    deadkeys::HostFiles& host_files) {
  constexpr std::string_view kDriveEquals = "--drive-c=";
  Options options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view arg = arguments[i];
    if (options_ended || !arg.starts_with("-")) {
      return Unusable("unexpected argument '" + std::string(arg) + "'");
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    } else if (arg == "--version") {
      options.version = true;
      return options;
    } else if (arg == "--drive-c") {
      if (i + 1 == arguments.size()) {
        return Unusable("option '--drive-c' needs a folder or a disk image");
      }
      options.drive_c_path = arguments[++i];
    } else if (arg.starts_with(kDriveEquals)) {
      options.drive_c_path = std::string(arg.substr(kDriveEquals.size()));
    } else {
      return Unusable(deadkeys::UnknownOptionProblem(arg));
    }
  }
  options.drive_c = deadkeys::OpenDriveC(host_files, deadkeys::OpenImageFile, options.drive_c_path,
                                         deadkeys::DriveCUse::kUpdate);
  if (options.drive_c.problem) return Unusable(*options.drive_c.problem);
  return options;
}

// Standard output as a command-line tool reports it: a write that failed (a full disk,
// >/dev/full) makes the status 1.
int Printed(const char* text) {
  bool written = std::fputs(text, stdout) >= 0;
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    std::fprintf(stderr, "deadkeys: %s\n", deadkeys::kStandardOutputUnwritable);
    return deadkeys::kExitFailed;
  }
  return deadkeys::kExitDone;
}

// After the run, with the terminal back: what went wrong and what to do, on the host's
// standard error, which shows a console file names and configuration bytes in any language.
void Explain(const deadkeys::RunEnding& ending) {
  std::string lines;
  for (const std::string& line : deadkeys::ExplainEnding(ending)) lines += line + '\n';
  if (!lines.empty()) Tell(lines);
}

}  // namespace

int main(int argc, char** argv) {
  deadkeys::OpenMissingStandardStreams();
  std::unique_ptr<deadkeys::HostFiles> host_files = deadkeys::MakeHostFiles();
  std::optional<Options> options =
      ParseOptions(deadkeys::StartHostProgram(argc, argv), *host_files);
  if (!options) return deadkeys::kExitBadOptions;
  if (options->help) return Printed(kHelp);
  if (options->version) return Printed("deadkeys " DEADKEYS_VERSION "\n");
  // The history of rewrites, in the user's own folder outside the drive.
  deadkeys::HistoryPlace place = deadkeys::HostHistoryPlace(*deadkeys::MakeEnvironment());
  std::optional<deadkeys::HistoryStore> store;
  if (!place.folder.empty()) store.emplace(*host_files, place.folder);
  deadkeys::LayoutHistory history(store ? &*store : nullptr, place.problem, "deadkeys",
                                  std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
  std::unique_ptr<deadkeys::ConsoleSession> host = deadkeys::MakeConsoleSession();
  try {
    deadkeys::RunEnding ending;
    int status = 0;
    {
      deadkeys::ConsoleHost parts = host->Parts();
      deadkeys::Console console(parts.display, parts.keyboard, parts.timer);
      const deadkeys::DriveC& drive_c = options->drive_c;
      deadkeys::FileServices files(*drive_c.drive, drive_c.root, drive_c.image);
      status = deadkeys::RunProgram(console, files, &ending, &history);
    }
    // Said once the terminal is back, so that it stays readable.
    host.reset();
    Explain(ending);
    return status;
  } catch (const std::exception& failure) {
    // Not one of the program's own failures; the host's destructor still gives the
    // terminal back before the reason is printed.
    host.reset();
    Tell(std::string("deadkeys: ") + failure.what() + '\n');
    return deadkeys::kExitFailed;
  }
}
