// Composition tables of random bytes, laid out as the program writes them: each dead key's
// entries together, in the dead keys' order, each group ending with its space entry.
#pragma once

#include <random>
#include <string>

namespace deadkeys::testing {

// A whole layout file at table start 435 or 436. Bases and results are mostly letters and
// accented letters, now and then any nonzero byte (line ends, 0x1A, backslashes, bytes a code
// page leaves undefined), so some of them no configuration can carry.
std::string RandomWrittenLayout(std::mt19937& random);

}  // namespace deadkeys::testing
