/*
 * Builds the unknown-option message, quoting the option exactly as given.
 */
#include "services/text/command_line_wording.h"

namespace deadkeys {

std::string UnknownOptionProblem(std::string_view option) {
  return "unknown option '" + std::string(option) + "'";
}

}  // namespace deadkeys
