// Builds the composition pairs (dead key, base character) from the configuration's base lines,
// and tells whether they agree with the results read for them.
#pragma once

#include "config/configuration.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// For each group, a pair per base character up to the base line's first blank, then the pair
// for the space bar; dead key i comes from byte i of dead_keys.
ByteString BuildPairs(const ByteString& dead_keys, const Configuration& configuration);

// The first group (1-based) whose pair count differs from its result count, 0 when all agree.
int FirstMismatchedGroup(const Configuration& configuration);

}  // namespace deadkeys
