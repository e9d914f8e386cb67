/*
 * Checks the message that DriveFolderProblem gives for a folder offered as drive C, or its absence
 * when the folder will do. A small in-memory tree supplies a folder and a file, and a wrapper
 * around it makes the host's look at the path fail on demand.
 */
#include "services/files/drive_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/text/error.h"
#include "support/faulty_host_files.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

TEST(DriveFolderTest, OnlyAFolderStandsForDriveCAndAFailureIsNotAMissingFolder) {
  MemoryHostFiles memory;
  memory.AddFolder("/c/WINDOWS");
  memory.PutFile("/c/file", "bytes");
  struct Case {
    const char* what;
    std::string folder;
    HostStatus failure;  // of the host's look at the path, 0 for none
    std::optional<std::string> problem;
  } cases[] = {
      {"a folder", "/c", 0, std::nullopt},
      {"none given", "", 0, "option '--drive-c' needs a folder"},
      {"nothing there", "/d", 0, "--drive-c /d: no such folder"},
      {"a file", "/c/file", 0, "--drive-c /c/file: not a folder"},
      {"an I/O error", "/c", kMediaError, "--drive-c /c: cannot be read (medium or data error)"},
      {"no right to look", "/c", kAccessDenied, "--drive-c /c: cannot be read (access denied)"},
  };
  for (const Case& c : cases) {
    FaultyHostFiles host(memory);
    // The path /c is a good folder in both failing cases, so the message can come only from the
    // injected status and must not say that the folder is missing.
    if (c.failure != 0) host.FailEvery(HostCall::kInspectPath, c.failure);
    EXPECT_EQ(DriveFolderProblem(host, c.folder), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace deadkeys
