// How both programs word what is wrong with a command line, so that a user of one recognises
// the other's message.
#pragma once

#include <string>
#include <string_view>

namespace deadkeys {

// "unknown option '--bogus'".
std::string UnknownOptionProblem(std::string_view option);

}  // namespace deadkeys
