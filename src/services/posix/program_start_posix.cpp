#include "services/host/program_start.h"

namespace deadkeys {

// POSIX passes the bytes as they are and has no text mode.
std::vector<std::string> StartHostProgram(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace deadkeys
