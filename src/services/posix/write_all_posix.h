// Writing all of a byte string to a file descriptor, through interruptions and short writes.
#pragma once

#include <string_view>

namespace deadkeys {

// One write() when the descriptor takes everything at once; false when it fails for good
// (a closed pipe, a terminal that went away).
bool WriteAll(int fd, std::string_view bytes);

}  // namespace deadkeys
