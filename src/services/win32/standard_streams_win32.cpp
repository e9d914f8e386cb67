#include "services/host/standard_streams.h"

namespace deadkeys {

// Nothing to open: Windows never gives a file the program opens the place of a missing
// standard handle, and a missing one fails every read (the input ends) and every write (the
// transcript is dropped), as the null device would.
void OpenMissingStandardStreams() {}

}  // namespace deadkeys
