// What the kbdtable fuzz targets share: a property check that names its line, and a whole
// kbdtable run on an in-memory drive.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_host_files.h"
#include "table/kbdtable_program.h"

namespace deadkeys::fuzzing {

// A broken property names its place, so a finding says which one it broke.
inline void Require(bool holds, int line = __builtin_LINE(), const char* file = __builtin_FILE()) {
  if (holds) return;
  std::fprintf(stderr, "property on line %d of %s does not hold\n", line, file);
  std::abort();
}

struct KbdtableRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline KbdtableRun RunKbdtableOn(MemoryHostFiles& drive, const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  KbdtableHost host{drive, out, err};
  KbdtableRun run;
  run.status = RunKbdtable(arguments, host);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace deadkeys::fuzzing
