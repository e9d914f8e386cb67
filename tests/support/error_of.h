// The error number a step raises, for tests: 0 when it raises none.
#pragma once

#include <functional>

#include "services/text/error.h"

namespace deadkeys {

inline int ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RaisedError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace deadkeys
