// What an entry point asks of the host before anything else: the standard streams made ready
// for the program's bytes, and its arguments as the UTF-8 byte strings the program uses.
#pragma once

#include <string>
#include <vector>

namespace deadkeys {

// The arguments after the program's name. On Windows they come from the wide command line
// (argv holds them in the ANSI code page) and the standard streams are put in binary mode.
std::vector<std::string> StartHostProgram(int argc, char** argv);

}  // namespace deadkeys
