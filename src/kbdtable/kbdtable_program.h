// The whole of kbdtable once its command line is read: the files read through the host, the
// command carried out, its report written, and the exit status (0 nothing wrong, 1 problems
// found, a refusal, or a file that cannot be read or written, 2 a wrong command line).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "services/files/drive_c.h"
#include "services/files/history_place.h"
#include "services/host/editor_terminal.h"
#include "services/host/host_files.h"

namespace deadkeys {

struct KbdtableHost {
  HostFiles& files;  // the host's files, used as a drive with the rules of a safe rewrite
  std::ostream& out;
  std::ostream& err;
  // The card's date: the time of the run in seconds since 1970 (UTC), unless
  // SOURCE_DATE_EPOCH is set, whose value then dates the page so it can be made again alike.
  std::int64_t now = 0;
  std::optional<std::string> source_date_epoch = std::nullopt;
  // Where the history of rewrites is kept (HostHistoryPlace of the host's environment). A
  // rewrite is refused, but with --no-history, where it has no place.
  HistoryPlace history_place = {"", "no place was given"};
  // The terminal `edit` takes for its screen and keys; none (and why, in `why_not`) where
  // there is no terminal to take.
  std::function<std::unique_ptr<EditorTerminal>(std::string* why_not)> open_editor_terminal =
      nullptr;
  // How --drive-c opens a disk image file; none where images cannot be opened.
  ImageOpener open_image = nullptr;
};

// arguments holds what follows the program name.
int RunKbdtable(const std::vector<std::string>& arguments, KbdtableHost& host);

}  // namespace deadkeys
