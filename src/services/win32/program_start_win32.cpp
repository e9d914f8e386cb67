#include "services/host/program_start.h"

#include "services/win32/wide_text_win32.h"

namespace deadkeys {

std::vector<std::string> StartHostProgram(int, char**) {
  SetBinaryStdio();
  return Utf8Arguments();
}

}  // namespace deadkeys
