// The standard input, output and error as the program needs them at its start.
#pragma once

namespace deadkeys {

// Opens each of the standard input, output and error that is closed on the null device, so
// that no file the program opens later takes its place (the keyboard would then read it, the
// screen write into it). Called first, before anything else is opened. A closed standard input
// then reads as an empty one.
void OpenMissingStandardStreams();

}  // namespace deadkeys
