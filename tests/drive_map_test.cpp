/*
 * Checks how a DOS path is turned into a host path below the folder that stands for drive C. The
 * first two tests resolve single paths through ResolveDosPath, for spelling and for refusals. The
 * last keeps one DriveMap over several lookups and counts the host's listings, since the map
 * remembers folders and has to be told of files created meanwhile.
 */
#include "services/files/drive_map.h"

#include <gtest/gtest.h>

#include <string>

#include "services/files/folder_drive.h"
#include "services/text/error.h"
#include "support/faulty_host_files.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

TEST(DriveMapTest, ComponentsMatchExistingEntriesIgnoringAsciiCase) {
  MemoryHostFiles host;
  host.PutFile("/c/Windows/SYSTEM/kbdsp.kbd", "");
  host.PutFile("/c/Windows/SYSTEM/KbdPo.kbd", "");
  host.PutFile("/c/Windows/SYSTEM/kbdpo.KBD", "");
  host.PutFile("/c/Windows/SYSTEM/KBDPO.KBD", "");
  host.PutFile("/c/Windows/SYSTEM/kbdpo.txt", "");
  host.PutFile("/c/Windows/SYSTEM/KbdPo.TXT", "");
  host.PutFile("/c/Windows/SYSTEM/\x90.TXT", "");  // an upper-case letter beyond ASCII
  struct Case {
    const char* what;
    std::string drive_c;
    std::string dos_path;
    std::string path;
    bool exists;
  } cases[] = {
      {"lower-case path", "/c", "c:\\windows\\system\\kbdsp.kbd", "/c/Windows/SYSTEM/kbdsp.kbd",
       true},
      {"upper-case path", "/c", "C:\\WINDOWS\\SYSTEM\\KBDSP.KBD", "/c/Windows/SYSTEM/kbdsp.kbd",
       true},
      {"exact upper-case spelling wins", "/c", "c:\\windows\\system\\kbdpo.kbd",
       "/c/Windows/SYSTEM/KBDPO.KBD", true},
      {"else the smallest name", "/c", "c:\\windows\\system\\kbdpo.txt",
       "/c/Windows/SYSTEM/KbdPo.TXT", true},
      {"missing file takes the upper-case name", "/c", "c:\\windows\\system\\kbdsp.txt",
       "/c/Windows/SYSTEM/KBDSP.TXT", false},
      {"only a to z change case", "/c", "c:\\windows\\system\\\x82.txt",
       "/c/Windows/SYSTEM/\x82.TXT", false},
      {"drive folder with a trailing slash", "/c/", "c:\\windows\\system\\kbdsp.kbd",
       "/c/Windows/SYSTEM/kbdsp.kbd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostPath resolved;
    FolderDrive drive(host);
    ASSERT_EQ(ResolveDosPath(drive, c.drive_c, c.dos_path, &resolved), kHostOk);
    EXPECT_EQ(resolved.path, c.path);
    EXPECT_EQ(resolved.exists, c.exists);
  }
}

TEST(DriveMapTest, PathsThatCannotBeFoundAreRefused) {
  MemoryHostFiles host;
  host.PutFile("/c/WINDOWS/SYSTEM/KBDSP.KBD", "");
  // Exists so that following the parent components from /c/WINDOWS would reach a real file; the
  // refusal then cannot come from a missing one.
  host.PutFile("/etc/passwd", "");
  struct Case {
    const char* what;
    std::string drive_c;
    std::string dos_path;
    int error;
  } cases[] = {
      {"missing folder", "/c", "c:\\windows\\fonts\\kbdsp.kbd", kPathNotFound},
      {"a file where a folder should be", "/c", "c:\\windows\\system\\kbdsp.kbd\\x", kPathNotFound},
      {"missing drive folder", "/d", "c:\\windows\\system\\kbdsp.kbd", kPathNotFound},
      {"parent components are not followed", "/c", "c:\\windows\\..\\..\\etc\\passwd",
       kPathNotFound},
      {"a parent component as the name", "/c", "c:\\windows\\system\\..", kPathNotFound},
      {"another drive", "/c", "d:\\windows\\system\\kbdsp.kbd", kFileNotFound},
      {"no file name", "/c", "c:\\windows\\system\\", kFileNotFound},
      {"empty path", "/c", "", kBadFileName},
      {"NUL inside a name", "/c", std::string("c:\\windows\\system\\kbd") + '\0' + "sp.kbd",
       kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostPath resolved;
    FolderDrive drive(host);
    EXPECT_EQ(ResolveDosPath(drive, c.drive_c, c.dos_path, &resolved), c.error);
  }
}

// A run looks its files up in the same folders several times: each folder is listed once, a
// file the run creates is found afterwards, and a listing that failed is not kept.
TEST(DriveMapTest, EachFolderIsListedOnceForTheRun) {
  MemoryHostFiles memory;
  memory.PutFile("/c/WINDOWS/SYSTEM/KBDSP.TXT", "");
  // The host's first call fails with access denied. That call is the listing of /c, the first
  // folder on the way.
  FaultyHostFiles host(memory, 1, kAccessDenied);
  FolderDrive drive(host);
  DriveMap map(drive, "/c");
  HostPath resolved;
  EXPECT_EQ(map.Resolve("c:\\windows\\system\\kbdsp.kbd", &resolved), kAccessDenied);
  // On failure the path names the folder where the search stopped.
  EXPECT_EQ(resolved.path, "/c");

  // The same map is asked again, so success here shows that the failed listing was not remembered.
  // This lookup lists /c, WINDOWS and SYSTEM.
  ASSERT_EQ(map.Resolve("c:\\windows\\system\\kbdsp.kbd", &resolved), kHostOk);
  EXPECT_FALSE(resolved.exists);
  Drive::Handle handle = -1;
  ReadMark mark;
  ASSERT_EQ(drive.CreateEmpty(resolved.path, &handle, &mark), kHostOk);
  drive.Close(handle);
  // The file was created through the drive, behind the map's back; without this note the
  // remembered listing of SYSTEM would still lack it.
  map.NoteCreated(resolved.path);
  // Counted before the next lookups, so that the comparison at the end shows whether they listed
  // anything again.
  int listings = host.CallsOf(HostCall::kListFolder);
  for (const char* dos_path :
       {"c:\\windows\\system\\kbdsp.kbd", "c:\\WINDOWS\\system\\kbdsp.txt"}) {
    SCOPED_TRACE(dos_path);
    ASSERT_EQ(map.Resolve(dos_path, &resolved), kHostOk);
    EXPECT_TRUE(resolved.exists);
  }
  // Still the result of the loop's last lookup, the .txt file that was there from the start.
  EXPECT_EQ(resolved.path, "/c/WINDOWS/SYSTEM/KBDSP.TXT");
  EXPECT_EQ(listings, 1 + 3) << "the failed listing, then one for each folder";
  EXPECT_EQ(host.CallsOf(HostCall::kListFolder), listings) << "no folder listed twice";
}

}  // namespace
}  // namespace deadkeys
