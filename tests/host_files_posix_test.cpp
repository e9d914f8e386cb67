/*
 * Runs the shared host file cases against the POSIX host and adds what depends on POSIX itself:
 * permission and set-id bits, owners, read-only and full file systems, the clean-up on a signal
 * and the check of a drive C folder. Each test of the fixture works in a fresh temporary folder.
 * Where a case needs another user or its own mount, the work runs in a forked child, which changes
 * itself first, uses a drive of its own and sends plain numbers back through a pipe. The parent
 * compares them, looks at the files left behind where they are still in its view, and skips the
 * test if the child could not be set up.
 */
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

#include "host_files_contract.h"
#include "services/files/drive_c.h"
#include "services/files/files.h"
#include "services/files/folder_drive.h"
#include "services/host/block_device.h"
#include "services/posix/signal_cleanup_posix.h"
#include "services/text/error.h"
#include "support/faulty_host_files.h"
#include "support/host_grounds.h"

namespace deadkeys {

namespace contract {
// This has to stand in the namespace of the suite, as googletest finds the suite's registered
// names there.
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostFilesContract, FolderGround<PosixHostFiles>);
}  // namespace contract

namespace {

namespace fs = std::filesystem;

// Used both as user id and as group id.
constexpr uid_t kNobody = 65534;
// The exit status by which a child says its setup failed, as opposed to 0 after the body has run.
constexpr int kChildCannotSetUp = 77;

// A fresh folder under /tmp that others may enter, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string pattern = (fs::temp_directory_path() / "deadkeys-host-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    // mkdtemp makes the folder for its owner alone; without these bits a child running as another
    // user could not reach the files in it.
    fs::permissions(path_, fs::perms(0755));
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode = 0644) {
  // The stream is a temporary, closed and written out at the end of this statement. The mode comes
  // after it, so a file of mode 0000 can still be filled, set-id bits are not cleared by the
  // write, and the umask has no say.
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

// A missing file reads as an empty string, so a test that must tell the two apart looks at NamesIn
// as well.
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
  // A directory iterator promises no order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  // Keeps the permission, set-id and sticky bits and drops the file type.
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
    // From here on the child owns nothing but its results: an assertion failing in it would not be
    // counted in the parent's test, so bodies return numbers for the parent to check.
    close(pipe_ends[0]);
    if (!setup()) _exit(kChildCannotSetUp);
    std::vector<int> results = body();
    ssize_t ignored = write(pipe_ends[1], results.data(), results.size() * sizeof(int));
    (void)ignored;
    // Leaves at once. Returning would run the rest of the test in the child too, and its teardown
    // would remove the folder the parent is still using.
    _exit(0);
  }
  // The parent must give up its own copy of the write end, or the loop below would never see the
  // end of the data and would wait for ever.
  close(pipe_ends[1]);
  std::vector<int> results;
  int value = 0;
  while (read(pipe_ends[0], &value, sizeof(value)) == sizeof(value)) results.push_back(value);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives nothing too, as does one whose setup failed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kChildCannotSetUp) return std::nullopt;
  return results;
}

// Root stands in for nobody; anyone else is unprivileged already.
bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  // The order matters: groups first and the user last, since after setuid the process no longer
  // has the right to change its groups. Dropping the extra groups keeps root's memberships from
  // granting access.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// A private mount namespace with a small tmpfs on folder; needs root.
bool MountSmallFileSystem(const fs::path& folder, const char* size) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Makes every mount private in the new namespace, so the one below does not spread to the rest
  // of the system. It vanishes with the child, and nobody has to unmount it.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string options = std::string("size=") + size;
  return mount("deadkeys", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

class PosixHostFilesTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return temp.path() / name; }

  // Stages, writes and commits a new version of path through the folder drive; the first
  // failing step's number.
  static HostStatus Rewrite(Drive& on, const fs::path& path, const std::string& bytes) {
    // The drive is a parameter so that a child can pass the one it built after changing its user.
    Drive::Handle handle = -1;
    if (HostStatus status = on.BeginReplace(path, nullptr, &handle); status != kHostOk) {
      return status;
    }
    if (HostStatus status = on.Write(handle, bytes); status != kHostOk) {
      on.AbandonReplace(handle);
      return status;
    }
    ReplaceOutcome outcome = on.CommitReplace(handle);
    // A file changed by someone else is folded into kSystemFailure, because committed stays
    // kHostOk in that case. The flush counts only once the commit itself has worked.
    if (outcome.changed) return kSystemFailure;
    return outcome.committed != kHostOk ? outcome.committed : outcome.flushed;
  }
  HostStatus Rewrite(const fs::path& path, const std::string& bytes) {
    return Rewrite(drive, path, bytes);
  }

  // The drive works on the host, so the host is declared first; the folder, declared before both,
  // is removed last.
  TempFolder temp;
  PosixHostFiles host;
  FolderDrive drive{host};
};

TEST_F(PosixHostFilesTest, DeniedAccessIsRefusedForAnUnprivilegedUser) {
  WriteFile(At("secret"), "bytes", 0000);
  fs::create_directory(At("closed"));
  WriteFile(At("closed") / "file", "bytes");
  // Without write permission on the folder no name can be added to it, so neither a staging file
  // nor a new file can be made, whatever the bits of the file inside.
  fs::permissions(At("closed"), fs::perms(0555));
  // Root passes over permission bits, so the calls would succeed if they were made in a parent
  // running as root.
  auto results = InChild(BecomeUnprivileged, [&] {
    PosixHostFiles as_user;
    FolderDrive user_drive(as_user);
    Drive::Handle handle = -1;
    return std::vector<int>{
        user_drive.OpenRead(At("secret"), Drive::Reading::kFile, &handle, nullptr),
        user_drive.OpenRead(At("secret"), Drive::Reading::kForUpdate, &handle, nullptr),
        user_drive.BeginReplace(At("closed") / "file", nullptr, &handle),
        user_drive.CreateEmpty(At("closed") / "new", &handle, nullptr),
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
        // The layout has to be written while the file system still takes writes; only then is it
        // mounted again as read-only.
        if (!MountSmallFileSystem(medium, "64k")) return false;
        WriteFile(medium / "KBDSP.KBD", "old");
        return mount(nullptr, medium.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      },
      [&] {
        PosixHostFiles on_medium;
        FolderDrive medium_drive(on_medium);
        Drive::Handle handle = -1;
        std::vector<int> got{
            medium_drive.OpenRead(medium / "KBDSP.KBD", Drive::Reading::kForUpdate, &handle,
                                  nullptr),
            medium_drive.CreateEmpty(medium / "KBDPO.KBD", &handle, nullptr),
            medium_drive.BeginReplace(medium / "KBDSP.KBD", nullptr, &handle),
        };
        // The file services report the failed creation of a missing layout file.
        FileServices files(on_medium, medium.string());
        // The error is caught inside the child and sent as a number. A 0 here stands for an open
        // that went through, and fails the comparison.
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
        // The disk holds 16 KB and the write below brings 256 KB, so the write must run out of
        // room whatever the page size takes for the old file.
        if (!MountSmallFileSystem(disk, "16k")) return false;
        WriteFile(disk / "KBDSP.KBD", "old bytes");
        return true;
      },
      [&] {
        PosixHostFiles on_disk;
        FolderDrive disk_drive(on_disk);
        int status = [&] {
          Drive::Handle handle = -1;
          // Any status other than 0 ends the attempt here.
          if (HostStatus s = disk_drive.BeginReplace(disk / "KBDSP.KBD", nullptr, &handle)) {
            return s;
          }
          HostStatus s = disk_drive.Write(handle, std::string(256 * 1024, 'n'));
          // A failed write does not end the replace; the abandon is what removes the half-written
          // staging file.
          disk_drive.AbandonReplace(handle);
          return s;
        }();
        // The checks are made here because the mount exists only in the child. The two numbers
        // after the status say that the old bytes are intact and that one name is left, so both
        // must be 1.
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

  // The mask is set so that the result does not depend on who runs the test: 0666 less 022 gives
  // 0644. It holds for the whole process and is put back afterwards.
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
  // The child must be able to make files in the folder. Without root it already owns it, as it
  // stays the same user.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  }
  auto modes = InChild(BecomeUnprivileged, [&] {
    std::vector<int> got;
    PosixHostFiles as_user;
    FolderDrive user_drive(as_user);
    // Set-user-id, set-group-id, and both with fewer permission bits.
    for (mode_t mode : {04755, 02755, 06750}) {
      // to_string writes the mode in decimal, so 04755 gives the name layout2541; it only has to
      // differ between the rounds.
      fs::path file = folder / ("layout" + std::to_string(mode));
      WriteFile(file, "old", mode);
      bool done = Rewrite(user_drive, file, "new bytes") == kHostOk;
      // A failed rewrite or wrong content becomes -1, which is no mode, so one number covers both
      // the bits and the bytes.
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
  // The rewrite puts a new file at the name, made by root, so the old owner and group must be
  // given to it explicitly.
  ASSERT_EQ(Rewrite(At("KBDSP.KBD"), "new"), kHostOk);
  struct stat status {};
  ASSERT_EQ(stat(At("KBDSP.KBD").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kNobody);
  EXPECT_EQ(status.st_gid, kNobody);
}

// The rest of a link's rewrite is in the contract; here, the bits of the target it keeps.
TEST_F(PosixHostFilesTest, ALinkedFileKeepsItsTargetsPermissionBits) {
  fs::create_directory(At("system"));
  fs::create_directory(At("real"));
  // 0600 differs from the bits a new file usually gets, so a rewrite that forgot the target's bits
  // would show.
  WriteFile(At("real") / "layout.kbd", "old", 0600);
  fs::create_symlink("../real/layout.kbd", At("system") / "KBDSP.KBD");
  ASSERT_EQ(Rewrite(At("system") / "KBDSP.KBD", "new"), kHostOk);
  EXPECT_EQ(fs::read_symlink(At("system") / "KBDSP.KBD"), "../real/layout.kbd");
  EXPECT_EQ(ReadFile(At("real") / "layout.kbd"), "new");
  EXPECT_EQ(ModeOf(At("real") / "layout.kbd"), 0600u);
}

TEST_F(PosixHostFilesTest, ASignalRemovesTheStagingFile) {
  WriteFile(At("KBDSP.KBD"), "old bytes");
  Drive::Handle handle = -1;
  ASSERT_EQ(drive.BeginReplace(At("KBDSP.KBD"), nullptr, &handle), kHostOk);
  ASSERT_EQ(drive.Write(handle, "new"), kHostOk);
  EXPECT_EQ(NamesIn(temp.path()).size(), 2u);
  RemoveSignalCleanupFile();  // what the handler of an ending signal does
  EXPECT_EQ(NamesIn(temp.path()), std::vector<std::string>{"KBDSP.KBD"});
  // The handle is still open although its file has lost its name, so the replace must be ended all
  // the same; finding nothing to remove is not an error.
  drive.AbandonReplace(handle);
  EXPECT_TRUE(drive.TakeLeftovers().empty()) << "a name already gone is no leftover";
  EXPECT_EQ(ReadFile(At("KBDSP.KBD")), "old bytes");
}

// A member of the file's group may write a group-writable layout, but a rewrite by rename
// would make the new file the member's: refused, the file left as it was, and said why.
TEST_F(PosixHostFilesTest, ARewriteByAnotherUserThanTheOwnerIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file and its folder away";
  fs::path folder = At("shared");
  fs::create_directory(folder);
  // The member owns the folder and could stage and rename there, and the group bits let it write
  // the file. That leaves the owner, root, as the one reason to refuse.
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  WriteFile(folder / "KBDSP.KBD", "old", 0664);
  ASSERT_EQ(chown((folder / "KBDSP.KBD").c_str(), 0, kNobody), 0);
  auto results = InChild(BecomeUnprivileged, [&] {
    PosixHostFiles as_member;
    FolderDrive member_drive(as_member);
    Drive::Handle handle = -1;
    int begun = member_drive.BeginReplace(folder / "KBDSP.KBD", nullptr, &handle);
    // The cause lives in the child's drive, so it is read there, right after the failure, and sent
    // as a number.
    return std::vector<int>{begun, static_cast<int>(member_drive.LastFailureCause().kind)};
  });
  if (!results) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(*results,
            (std::vector<int>{kAccessDenied, static_cast<int>(FailureCause::Kind::kOwnerNotKept)}));
  struct stat status {};
  ASSERT_EQ(stat((folder / "KBDSP.KBD").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(ReadFile(folder / "KBDSP.KBD"), "old");
  EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(PosixHostFilesTest, DriveCIsCheckedByWhatTheHostSays) {
  WriteFile(At("file"), "bytes");
  // An empty problem means the folder is accepted; otherwise it is the exact text after the
  // option's name. The 5 bytes in the message are the length of "bytes", and the name of 5000
  // letters is longer than a path may be.
  struct Case {
    std::string folder;
    std::optional<std::string> problem;
  } cases[] = {
      {temp.path().string(), std::nullopt},
      {At("missing").string(), At("missing").string() + ": no such folder or disk image"},
      {At("file").string(), At("file").string() +
                                ": not a disk image with a FAT volume: it holds 5 bytes, less "
                                "than one sector"},
      {At("file").string() + "/below",
       At("file").string() + "/below: no such folder or disk image"},
      {"/dev/null", "/dev/null: not a folder or a disk image file"},
      {std::string(5000, 'd'), std::string(5000, 'd') + ": the path is too long"},
  };
  for (const Case& c : cases) {
    DriveC drive_c = OpenDriveC(host, OpenImageFile, c.folder, DriveCUse::kRead);
    // OpenDriveC puts the option's name before each message, so it is added here once and not in
    // the table.
    EXPECT_EQ(drive_c.problem, c.problem ? std::optional("--drive-c " + *c.problem) : std::nullopt);
    // There is either a drive or a problem, never both and never neither.
    EXPECT_EQ(drive_c.drive != nullptr, !c.problem);
  }
}

}  // namespace
}  // namespace deadkeys
