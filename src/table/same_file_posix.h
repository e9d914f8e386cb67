// Whether two paths of the host name one file, links followed: kbdtable never writes its output
// over the layout file it reads.
#pragma once

#include <string>

namespace deadkeys {

// False when either does not exist.
bool SameHostFile(const std::string& a, const std::string& b);

}  // namespace deadkeys
