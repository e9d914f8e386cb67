#include "services/posix/host_files_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "services/files/files.h"
#include "services/posix/signal_cleanup_posix.h"
#include "services/text/error.h"
#include "support/faulty_host_files.h"

namespace deadkeys {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kChildCannotSetUp = 77;

// A fresh folder under /tmp that others may enter, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "deadkeys-host-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    fs::permissions(path_, fs::perms(0755));
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Runs body in a child process after setup and hands back the numbers it produced; nothing
// when the child could not set itself up (this host does not allow it).
std::optional<std::vector<int>> InChild(const std::function<bool()>& setup,
                                        const std::function<std::vector<int>()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (!setup()) _exit(kChildCannotSetUp);
    std::vector<int> results = body();
    ssize_t ignored = write(pipe_ends[1], results.data(), results.size() * sizeof(int));
    (void)ignored;
    _exit(0);
  }
  close(pipe_ends[1]);
  std::vector<int> results;
  int value = 0;
  while (read(pipe_ends[0], &value, sizeof(value)) == sizeof(value)) results.push_back(value);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildCannotSetUp) return std::nullopt;
  return results;
}

// Root stands in for nobody; anyone else is unprivileged already.
bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A private mount namespace with a small tmpfs on folder; needs root.
bool MountSmallFileSystem(const fs::path& folder, const char* size) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string options = std::string("size=") + size;
  return mount("deadkeys", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

class PosixHostFilesTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return temp.path() / name; }

  // Stages, writes and commits a new version of path; the first failing step's number.
  HostStatus Rewrite(const fs::path& path, const std::string& bytes) {
    HostFiles::Handle handle = -1;
    if (HostStatus status = host.CreateStaging(path, &handle); status != kHostOk) return status;
    if (HostStatus status = host.Write(handle, bytes); status != kHostOk) {
      host.DiscardStaging(handle);
      return status;
    }
    if (HostStatus status = host.CommitStaging(handle); status != kHostOk) return status;
    return host.SyncFolder(path);
  }

  TempFolder temp;
  PosixHostFiles host;
};

TEST_F(PosixHostFilesTest, HostFailuresBecomeTheProgramsNumbers) {
  WriteFile(At("file"), "bytes");
  WriteFile(At("readonly"), "bytes", 0444);
  fs::create_directory(At("folder"));
  HostFiles::Handle handle = -1;
  std::vector<std::string> names;
  struct Case {
    const char* what;
    std::function<HostStatus()> call;
    HostStatus want;
  } cases[] = {
      {"reading a missing file", [&] { return host.OpenRead(At("missing"), &handle); },
       kFileNotFound},
      {"updating a missing file", [&] { return host.OpenReadWrite(At("missing"), &handle); },
       kFileNotFound},
      {"a file taken for a folder", [&] { return host.OpenRead(At("file") / "x", &handle); },
       kPathNotFound},
      {"listing a missing folder", [&] { return host.ListFolder(At("missing"), &names); },
       kPathNotFound},
      {"listing a file", [&] { return host.ListFolder(At("file"), &names); }, kPathNotFound},
      {"reading a folder", [&] { return host.OpenRead(At("folder"), &handle); }, kAccessDenied},
      {"updating a folder", [&] { return host.OpenReadWrite(At("folder"), &handle); },
       kAccessDenied},
      {"replacing a folder", [&] { return host.CreateStaging(At("folder"), &handle); },
       kAccessDenied},
      // Root could write it; the missing write bits still count as the read-only attribute.
      {"updating a read-only file", [&] { return host.OpenReadWrite(At("readonly"), &handle); },
       kAccessDenied},
      {"replacing a read-only file", [&] { return host.CreateStaging(At("readonly"), &handle); },
       kAccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  EXPECT_EQ(ReadFile(At("readonly")), "bytes");
  EXPECT_EQ(NamesIn(temp.path()), (std::vector<std::string>{"file", "folder", "readonly"}));
}

TEST_F(PosixHostFilesTest, DeniedAccessIsRefusedForAnUnprivilegedUser) {
  WriteFile(At("secret"), "bytes", 0000);
  fs::create_directory(At("closed"));
  WriteFile(At("closed") / "file", "bytes");
  fs::permissions(At("closed"), fs::perms(0555));
  auto results = InChild(BecomeUnprivileged, [&] {
    PosixHostFiles as_user;
    HostFiles::Handle handle = -1;
    return std::vector<int>{
        as_user.OpenRead(At("secret"), &handle),
        as_user.OpenReadWrite(At("secret"), &handle),
        as_user.CreateStaging(At("closed") / "file", &handle),
        as_user.CreateEmpty(At("closed") / "new", &handle),
    };
  });
  if (!results) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(*results,
            (std::vector<int>{kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied}));
  EXPECT_EQ(ReadFile(At("closed") / "file"), "bytes");
  EXPECT_EQ(NamesIn(At("closed")), std::vector<std::string>{"file"});
}

TEST_F(PosixHostFilesTest, AWriteProtectedMediumRefusesEveryChange) {
  fs::path medium = At("medium");
  fs::create_directory(medium);
  auto results = InChild(
      [&] {
        if (!MountSmallFileSystem(medium, "64k")) return false;
        WriteFile(medium / "KBDSP.KBD", "old");
        return mount(nullptr, medium.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      },
      [&] {
        PosixHostFiles on_medium;
        HostFiles::Handle handle = -1;
        std::vector<int> got{
            on_medium.OpenReadWrite(medium / "KBDSP.KBD", &handle),
            on_medium.CreateEmpty(medium / "KBDPO.KBD", &handle),
            on_medium.CreateStaging(medium / "KBDSP.KBD", &handle),
        };
        // The file services report the failed creation of a missing layout file.
        FileServices files(on_medium, medium.string());
        try {
          files.OpenFile(FileMode::kBinary, 1, ByteString("c:\\kbdpo.kbd"));
          got.push_back(0);
        } catch (const RaisedError& error) {
          got.push_back(error.number);
        }
        return got;
      });
  if (!results) GTEST_SKIP() << "cannot mount a file system here";
  EXPECT_EQ(*results,
            (std::vector<int>{kWriteProtected, kWriteProtected, kWriteProtected, kWriteProtected}));
}

TEST_F(PosixHostFilesTest, AFullDiskFailsTheRewriteAndKeepsTheOldFile) {
  fs::path disk = At("disk");
  fs::create_directory(disk);
  auto results = InChild(
      [&] {
        if (!MountSmallFileSystem(disk, "16k")) return false;
        WriteFile(disk / "KBDSP.KBD", "old bytes");
        return true;
      },
      [&] {
        PosixHostFiles on_disk;
        int status = [&] {
          HostFiles::Handle handle = -1;
          if (HostStatus s = on_disk.CreateStaging(disk / "KBDSP.KBD", &handle)) return s;
          HostStatus s = on_disk.Write(handle, std::string(256 * 1024, 'n'));
          on_disk.DiscardStaging(handle);
          return s;
        }();
        return std::vector<int>{status, ReadFile(disk / "KBDSP.KBD") == "old bytes",
                                static_cast<int>(NamesIn(disk).size())};
      });
  if (!results) GTEST_SKIP() << "cannot mount a file system here";
  EXPECT_EQ(*results, (std::vector<int>{kDiskFull, 1, 1}));
}

TEST_F(PosixHostFilesTest, ARewriteKeepsThePermissionBits) {
  WriteFile(At("KBDSP.KBD"), "old", 0640);
  ASSERT_EQ(Rewrite(At("KBDSP.KBD"), "new"), kHostOk);
  EXPECT_EQ(ReadFile(At("KBDSP.KBD")), "new");
  EXPECT_EQ(ModeOf(At("KBDSP.KBD")), 0640u);

  mode_t old_mask = umask(022);
  ASSERT_EQ(Rewrite(At("KBDPO.KBD"), "created"), kHostOk);
  umask(old_mask);
  EXPECT_EQ(ModeOf(At("KBDPO.KBD")), 0644u) << "a new file gets the usual bits, not 0600";
  EXPECT_EQ(NamesIn(temp.path()), (std::vector<std::string>{"KBDPO.KBD", "KBDSP.KBD"}));
}

// The kernel clears the set-id bits when someone without the privilege writes to a file, so
// they must be given after the last write.
TEST_F(PosixHostFilesTest, ARewriteByAnUnprivilegedUserKeepsTheSetIdBits) {
  fs::path folder = At("user");
  fs::create_directory(folder);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  }
  auto modes = InChild(BecomeUnprivileged, [&] {
    std::vector<int> got;
    PosixHostFiles as_user;
    for (mode_t mode : {04755, 02755, 06750}) {
      fs::path file = folder / ("layout" + std::to_string(mode));
      WriteFile(file, "old", mode);
      HostFiles::Handle handle = -1;
      bool done = as_user.CreateStaging(file, &handle) == kHostOk &&
                  as_user.Write(handle, "new bytes") == kHostOk &&
                  as_user.CommitStaging(handle) == kHostOk;
      got.push_back(done && ReadFile(file) == "new bytes" ? static_cast<int>(ModeOf(file)) : -1);
    }
    return got;
  });
  if (!modes) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(*modes, (std::vector<int>{04755, 02755, 06750}));
}

TEST_F(PosixHostFilesTest, ARewriteAsRootKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  WriteFile(At("KBDSP.KBD"), "old");
  ASSERT_EQ(chown(At("KBDSP.KBD").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(Rewrite(At("KBDSP.KBD"), "new"), kHostOk);
  struct stat status {};
  ASSERT_EQ(stat(At("KBDSP.KBD").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
}

TEST_F(PosixHostFilesTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(At("system"));
  fs::create_directory(At("real"));
  WriteFile(At("real") / "layout.kbd", "old", 0600);
  fs::create_symlink("../real/layout.kbd", At("system") / "KBDSP.KBD");
  fs::create_symlink("../real/missing.kbd", At("system") / "KBDPO.KBD");

  ASSERT_EQ(Rewrite(At("system") / "KBDSP.KBD", "new"), kHostOk);
  ASSERT_EQ(Rewrite(At("system") / "KBDPO.KBD", "made"), kHostOk);

  EXPECT_TRUE(fs::is_symlink(At("system") / "KBDSP.KBD"));
  EXPECT_EQ(fs::read_symlink(At("system") / "KBDSP.KBD"), "../real/layout.kbd");
  EXPECT_EQ(ReadFile(At("real") / "layout.kbd"), "new");
  EXPECT_EQ(ModeOf(At("real") / "layout.kbd"), 0600u);
  EXPECT_TRUE(fs::is_symlink(At("system") / "KBDPO.KBD")) << "a dangling link gets its target";
  EXPECT_EQ(ReadFile(At("real") / "missing.kbd"), "made");
  EXPECT_EQ(NamesIn(At("system")), (std::vector<std::string>{"KBDPO.KBD", "KBDSP.KBD"}));
  EXPECT_EQ(NamesIn(At("real")), (std::vector<std::string>{"layout.kbd", "missing.kbd"}));
}

TEST_F(PosixHostFilesTest, TheOldFileStaysWholeUntilTheCommit) {
  WriteFile(At("KBDSP.KBD"), "old bytes");
  HostFiles::Handle handle = -1;
  ASSERT_EQ(host.CreateStaging(At("KBDSP.KBD"), &handle), kHostOk);
  ASSERT_EQ(host.Write(handle, "new"), kHostOk);
  EXPECT_EQ(ReadFile(At("KBDSP.KBD")), "old bytes");
  EXPECT_EQ(NamesIn(temp.path()).size(), 2u) << "the staging file sits beside the old one";
  HostFiles::Handle second = -1;
  EXPECT_EQ(host.CreateStaging(At("OTHER"), &second), kTooManyFiles)
      << "the signal handler can remove only one staging file";
  ASSERT_EQ(host.DiscardStaging(handle), kHostOk);
  EXPECT_EQ(ReadFile(At("KBDSP.KBD")), "old bytes");
  EXPECT_EQ(NamesIn(temp.path()), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(PosixHostFilesTest, ASignalRemovesTheStagingFile) {
  WriteFile(At("KBDSP.KBD"), "old bytes");
  HostFiles::Handle handle = -1;
  ASSERT_EQ(host.CreateStaging(At("KBDSP.KBD"), &handle), kHostOk);
  ASSERT_EQ(host.Write(handle, "new"), kHostOk);
  RemoveSignalCleanupFile();  // what the handler of an ending signal does
  EXPECT_EQ(NamesIn(temp.path()), std::vector<std::string>{"KBDSP.KBD"});
  EXPECT_EQ(host.DiscardStaging(handle), kHostOk);
  EXPECT_EQ(ReadFile(At("KBDSP.KBD")), "old bytes");
}

TEST_F(PosixHostFilesTest, AWholeFileComesInOneRead) {
  std::string bytes(100 * 1000, 'x');
  bytes[12345] = '\0';
  WriteFile(At("big"), bytes);
  HostFiles::Handle handle = -1;
  ASSERT_EQ(host.OpenRead(At("big"), &handle), kHostOk);
  std::int64_t size = 0;
  ASSERT_EQ(host.Size(handle, &size), kHostOk);
  EXPECT_EQ(size, 100 * 1000);
  std::string got;
  ASSERT_EQ(host.Read(handle, static_cast<std::size_t>(size) + 10, &got), kHostOk);
  EXPECT_EQ(got, bytes);
  ASSERT_EQ(host.Read(handle, 10, &got), kHostOk);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(host.Close(handle), kHostOk);
}

// The same rewrite through the file services with each host call failing in turn: the old
// bytes stay unless the failure came after the rename, and no staging file is left.
TEST_F(PosixHostFilesTest, AFailedCallNeverLosesTheOldFile) {
  fs::path system = At("WINDOWS") / "SYSTEM";
  fs::create_directories(system);
  auto rewrite = [&](HostFiles& on_host) {
    FileServices files(on_host, temp.path().string());
    files.OpenFile(FileMode::kOutput, 3, ByteString("c:\\windows\\system\\kbdsp.kbd"));
    files.WriteBytes(3, ByteString("new bytes"));
    files.CloseFile(3);
  };
  int outcomes[2] = {0, 0};
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    WriteFile(system / "KBDSP.KBD", "old bytes");
    FaultyHostFiles faulty(host, k, kMediaError);
    int error = 0;
    try {
      rewrite(faulty);
    } catch (const RaisedError& raised) {
      error = raised.number;
    }
    if (!faulty.FailedCall()) break;  // every call has had its turn
    bool renamed = faulty.Committed();
    EXPECT_EQ(error, renamed ? 0 : kMediaError) << "once renamed, the rewrite has happened";
    ++outcomes[renamed];
    EXPECT_EQ(ReadFile(system / "KBDSP.KBD"), renamed ? "new bytes" : "old bytes");
    EXPECT_EQ(NamesIn(system), std::vector<std::string>{"KBDSP.KBD"});
  }
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0) << "a failure after the rename was injected too";
}

}  // namespace
}  // namespace deadkeys
