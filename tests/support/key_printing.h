// Keys as GoogleTest prints them in a failure message: "Enter", "byte 161".
#pragma once

#include <ostream>

#include "services/host/keyboard.h"

namespace deadkeys {

void PrintTo(const Key& key, std::ostream* out);

}  // namespace deadkeys
