// The history store on a real POSIX folder: its folder, and the ones made above it, are their
// owner's alone whatever the umask; the user's own links on the way to it are followed, but the
// store itself must be a folder, and no link in it is followed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "services/files/history_store.h"
#include "services/posix/host_files_posix.h"
#include "services/text/sha256.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

namespace fs = std::filesystem;

class HistoryStorePosixTest : public ::testing::Test {
 protected:
  HistoryStorePosixTest() { drive_.Put("KBDSP.KBD", "new"); }

  std::optional<std::string> KeepIn(const fs::path& folder) {
    HistoryStore store(host_, folder.string());
    KeptEntry kept;
    HistoryEntry entry{1, "deadkeys", Sha256Hex("old"), Sha256Hex("new"), 1, 2};
    return store.Keep(HistoryFile{"", (drive_.root() / "KBDSP.KBD").string()}, entry, "old", &kept);
  }

  TempDrive drive_;
  TempDrive state_;
  PosixHostFiles host_;
};

TEST_F(HistoryStorePosixTest, TheFoldersMadeAreTheirOwnersAloneWhateverTheUmask) {
  mode_t old_mask = umask(0);
  std::optional<std::string> problem = KeepIn(state_.root() / "local/state/deadkeys");
  umask(old_mask);
  ASSERT_EQ(problem, std::nullopt);
  for (const char* folder : {"local", "local/state", "local/state/deadkeys"}) {
    EXPECT_EQ(fs::status(state_.root() / folder).permissions(), fs::perms::owner_all) << folder;
  }
}

TEST_F(HistoryStorePosixTest, ALinkOnTheWayIsFollowedButTheStoreMustBeAFolder) {
  fs::create_directory(state_.root() / "elsewhere");
  fs::create_directory_symlink(state_.root() / "elsewhere", state_.root() / "state");
  EXPECT_EQ(KeepIn(state_.root() / "state/deadkeys"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(state_.root() / "elsewhere/deadkeys"));

  fs::create_directory(state_.root() / "target");
  fs::create_directory_symlink(state_.root() / "target", state_.root() / "linked");
  std::optional<std::string> problem = KeepIn(state_.root() / "linked");
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("is a symbolic link, and the history follows no link: make it a folder"),
            std::string::npos)
      << *problem;
  EXPECT_TRUE(fs::is_empty(state_.root() / "target"));
}

TEST_F(HistoryStorePosixTest, NoLinkInTheStoreIsFollowed) {
  fs::path store = state_.root() / "deadkeys";
  fs::create_directory(store);
  fs::create_directory(state_.root() / "outside");
  fs::create_symlink(state_.root() / "outside/copy", store / (Sha256Hex("old") + ".old"));
  std::optional<std::string> problem = KeepIn(store);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("it is a symbolic link, and no link is followed there: remove it"),
            std::string::npos)
      << *problem;
  EXPECT_TRUE(fs::is_empty(state_.root() / "outside"));
}

}  // namespace
}  // namespace deadkeys
