/*
 * Sets up the standard streams, then returns the arguments as UTF-8, ignoring the ones passed in.
 */
#include "services/host/program_start.h"
#include "services/win32/console_stream_win32.h"
#include "services/win32/wide_text_win32.h"

namespace deadkeys {

std::vector<std::string> StartHostProgram(int, char**) {
  SetBinaryStdio();
  ShowStreamsOnConsoles();
  return Utf8Arguments();
}

}  // namespace deadkeys
