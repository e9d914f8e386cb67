// How a failure leaves the failing step: RaiseError throws, and the run's single error trap
// catches it. The numbers are the program's error numbers (see ErrorNumber).
#pragma once

namespace deadkeys {

// The failure codes the program reports; the trap treats 5, 53 and 70 specially.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kStringTooLong = 15,
  kSystemFailure = 51,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFileExists = 58,  // an exclusive creation found the name taken; never reaches the trap
  kDeviceFailure = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kWriteProtected = 70,
  kDriveNotReady = 71,
  kMediaError = 72,
  kAccessDenied = 75,
  kPathNotFound = 76,
};

// Thrown by RaiseError; only the error trap catches it.
struct RaisedError {
  int number;
};

[[noreturn]] inline void RaiseError(int number) { throw RaisedError{number}; }

// What an error number stands for, in a few English words ("path not found"); the one table
// of causes that every explanation of a number uses.
const char* ErrorMeaning(int number);

}  // namespace deadkeys
