// Whole runs that need POSIX: a user without the right to write the layout, or who is not its
// owner; a layout that is a symbolic link to nothing or in a loop.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/ending_explanation.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using UpdateRunPosixTest = RunFixture;

// Runs the program in a child process that has given up root (anyone else is unprivileged
// already); returns its exit status, or -1 when the child could not become unprivileged.
int RunAsUnprivilegedChild(const std::function<int()>& run) {
  pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(99);
    }
    _exit(run());
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) return -1;
  return WEXITSTATUS(status);
}

TEST_F(UpdateRunPosixTest, ALayoutTheUserMayNotWriteIsRefusedAtStageOne) {
  std::string old = MakeLayout(435);
  drive.Put(kSpanishLayout, old);
  drive.Put(kSpanishConfig, CommonConfig());
  namespace fs = std::filesystem;
  for (const char* folder : {"", "WINDOWS", "WINDOWS/SYSTEM"}) {
    fs::permissions(drive.root() / folder, fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  // The files stay root's, readable by all: the unprivileged user may read but not write.
  int status = RunAsUnprivilegedChild([this] {
    int run_status = Run("1\r");
    bool refused_at_stage_one = Row(11) == " 75           error no previsto";
    return refused_at_stage_one ? run_status : 100;
  });
  if (status == -1) GTEST_SKIP() << "this host does not let a test give up root";
  EXPECT_EQ(status, 1) << "100 means another message than error 75";
  EXPECT_EQ(drive.Read(kSpanishLayout), old);
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

// A member of the layout's group may write it, but the rewrite, a new file renamed into its
// place, would make it the member's: refused before anything is written, and said why.
TEST_F(UpdateRunPosixTest, ARewriteThatWouldTakeTheLayoutFromItsOwnerIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  constexpr gid_t kNobody = 65534;
  std::string old = MakeLayout(435);
  drive.Put(kSpanishLayout, old);
  drive.Put(kSpanishConfig, CommonConfig());
  namespace fs = std::filesystem;
  for (const char* folder : {"", "WINDOWS", "WINDOWS/SYSTEM"}) {
    ASSERT_EQ(chown((drive.root() / folder).c_str(), kNobody, kNobody), 0);
  }
  fs::path layout = drive.root() / kSpanishLayout;
  ASSERT_EQ(chown(layout.c_str(), 0, kNobody), 0);
  fs::permissions(layout, fs::perms(0664));
  std::string explained = "deadkeys: the layout file " + layout.string() +
                          " is owned by another user, and a rewrite by this user would make it "
                          "this user's: it is left as it was; run the update as the file's owner "
                          "(or as root)";
  int status = RunAsUnprivilegedChild([&] {
    int run_status = Run("1\r");
    bool said = Row(11) == " 75           error no previsto" &&
                ExplainEnding(ending) == std::vector<std::string>{explained};
    return said ? run_status : 100;
  });
  if (status == -1) GTEST_SKIP() << "this host does not let a test give up root";
  EXPECT_EQ(status, 1) << "100 means another message or explanation";
  EXPECT_EQ(drive.Read(kSpanishLayout), old);
  struct stat after {};
  ASSERT_EQ(stat(layout.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

TEST_F(UpdateRunPosixTest, ALayoutLinkToNothingOrInALoopIsRefusedAndNamed) {
  namespace fs = std::filesystem;
  std::string layout = (drive.root() / kSpanishLayout).string();
  struct Case {
    const char* what;
    std::function<void()> lay_out;
    std::string row;
    std::string explained;
  } cases[] = {
      {"a link to nothing",
       [&] { fs::create_symlink("../../OUTSIDE/KBDSP.KBD", drive.root() / kSpanishLayout); },
       "fichero kbdsp.kbd no encontrado, en  1 , cerrar",
       "deadkeys: the layout file " + layout + " is a symbolic link to " +
           (drive.root() / "WINDOWS/SYSTEM").string() +
           "/../../OUTSIDE/KBDSP.KBD, which does not exist; no file is created through a link: "
           "point the link at a file, or remove it"},
      {"a loop of links",
       [&] {
         fs::create_symlink("KBDSP.LNK", drive.root() / kSpanishLayout);
         fs::create_symlink("KBDSP.KBD", drive.root() / "WINDOWS/SYSTEM/KBDSP.LNK");
       },
       " 51           error no previsto",
       "deadkeys: the layout file " + layout +
           " is a symbolic link in a loop: following it never reaches a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(drive.root() / "WINDOWS");
    fs::remove_all(drive.root() / "OUTSIDE");
    fs::create_directories(drive.root() / "OUTSIDE");
    drive.Put(kSpanishConfig, CommonConfig());
    c.lay_out();
    display = FakeDisplay();
    EXPECT_EQ(Run("1\r"), 1);
    EXPECT_EQ(Row(11), c.row);
    EXPECT_EQ(ExplainEnding(ending), std::vector<std::string>{c.explained});
    EXPECT_TRUE(drive.List("OUTSIDE").empty()) << "nothing made where the link points";
  }
}

}  // namespace
}  // namespace deadkeys
