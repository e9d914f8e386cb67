/*
 * Runs kbdtable on the host's files and the standard streams, and fails if its output could not be
 * written.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "services/host/exit_status.h"
#include "services/host/host_factory.h"
#include "table/kbdtable_program.h"

int main(int argc, char** argv) {
  std::unique_ptr<deadkeys::HostFiles> files = deadkeys::MakeHostFiles();
  deadkeys::KbdtableHost host{*files, std::cout, std::cerr};
  int status = deadkeys::RunKbdtable(std::vector<std::string>(argv + 1, argv + argc), host);
  // Buffered text may fail only when it is flushed, so the stream is tested after this; a failure
  // replaces the program's own status.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kbdtable: cannot write to standard output\n";
    return deadkeys::kExitFailed;
  }
  return status;
}
