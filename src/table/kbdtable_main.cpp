#include <iostream>
#include <string>
#include <vector>

#include "services/posix/host_files_posix.h"
#include "services/posix/signal_cleanup_posix.h"
#include "table/kbdtable_program.h"
#include "table/same_file_posix.h"

int main(int argc, char** argv) {
  // apply and -o write through a staging file, which a signal must not leave behind.
  deadkeys::EndOnSignalsRemovingCleanupFile();
  deadkeys::PosixHostFiles files;
  deadkeys::KbdtableHost host{files, deadkeys::SameHostFile, std::cout, std::cerr};
  int status = deadkeys::RunKbdtable(std::vector<std::string>(argv + 1, argv + argc), host);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kbdtable: cannot write to standard output\n";
    return 1;
  }
  return status;
}
