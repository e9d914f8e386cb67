// The English explanation of a run that did not complete, for standard error once the
// terminal is back: "deadkeys: " and the cause with the file it concerns, then, where one
// helps, a line "hint: " with what to do. The one place that knows what each ending means.
#pragma once

#include <string>
#include <vector>

#include "run/run_ending.h"

namespace deadkeys {

// The lines to write, each without its line end; none for an ending that needs no word (the
// reply 0). A completed update says what it wrote, then warns of what in its configuration
// was written as it stands though check rejects it, and gives the notices of the rewrite (a
// folder not flushed, a staging file left).
std::vector<std::string> ExplainEnding(const RunEnding& ending);

}  // namespace deadkeys
