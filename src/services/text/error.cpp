/*
 * Maps an error number to a short lower-case phrase through a single switch. A number without a
 * case gets a general phrase, so the result is never null.
 */
#include "services/text/error.h"

namespace deadkeys {

// The phrases are string literals that last as long as the program, so callers must not free them.
// The parameter is a plain int, so a new error constant without a case here silently reads as
// unknown.
const char* ErrorMeaning(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "illegal function call";
    case kOverflow:
      return "overflow";
    case kOutOfMemory:
      return "out of memory";
    case kStringTooLong:
      return "string too long";
    case kSystemFailure:
      return "system failure";
    case kBadFileNumber:
      return "bad file number";
    case kFileNotFound:
      return "file not found";
    case kBadFileMode:
      return "bad file mode";
    case kFileAlreadyOpen:
      return "file already open";
    case kFileExists:
      return "file already exists";
    case kDiskFull:
      return "disk full";
    case kInputPastEnd:
      return "input past end of file";
    case kBadFileName:
      return "bad file name";
    case kTooManyFiles:
      return "too many files";
    case kWriteProtected:
      return "medium write-protected";
    case kMediaError:
      return "medium or data error";
    case kAccessDenied:
      return "access denied";
    case kPathNotFound:
      return "path not found";
    default:
      return "unknown error";
  }
}

}  // namespace deadkeys
