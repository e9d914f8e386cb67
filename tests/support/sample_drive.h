// The bundled sample drive, read from the source tree for tests that work on the real files.
#pragma once

#include <string>

namespace deadkeys::testing {

// A file of the sample drive by its path below it, such as "WINDOWS/SYSTEM/KBDSP.KBD".
std::string SampleFile(const std::string& relative);

}  // namespace deadkeys::testing
