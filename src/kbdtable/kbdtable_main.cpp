/*
 * Builds the host the program runs on, with its files, streams, clock, environment and the openers
 * of terminal and disk image, and hands it to RunKbdtable, whose result is the exit status.
 */
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "services/host/block_device.h"
#include "services/host/host_factory.h"
#include "services/host/program_start.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = deadkeys::StartHostProgram(argc, argv);
  // Declared before host, which is built on *files, so that it is destroyed after it.
  std::unique_ptr<deadkeys::HostFiles> files = deadkeys::MakeHostFiles();
  deadkeys::KbdtableHost host{*files, std::cout, std::cerr};
  host.now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  std::unique_ptr<deadkeys::Environment> environment = deadkeys::MakeEnvironment();
  host.source_date_epoch = environment->Variable("SOURCE_DATE_EPOCH");
  host.history_place = deadkeys::HostHistoryPlace(*environment);
  host.open_editor_terminal = deadkeys::MakeEditorTerminal;
  host.open_image = deadkeys::OpenImageFile;
  return deadkeys::RunKbdtable(arguments, host);
}
