// The standard input, output and error as the program needs them at its start, and the
// standard error as the place where a program tells people what happened.
#pragma once

#include "services/host/text_output.h"

namespace deadkeys {

// Opens each of the standard input, output and error that is closed on the null device, so
// that no file the program opens later takes its place (the keyboard would then read it, the
// screen write into it). Called first, before anything else is opened. A closed standard input
// then reads as an empty one.
void OpenMissingStandardStreams();

// The standard error: each text written whole, on a console as the characters its UTF-8
// stands for. Without the C++ streams, whose start-up costs a program as small as this one a
// good part of its run.
TextOutput& StandardError();

}  // namespace deadkeys
