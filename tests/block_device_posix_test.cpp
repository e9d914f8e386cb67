// The image file's lock against QEMU's own: neither opens an image that the other holds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "services/host/block_device.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

class QemuLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"qemu-io"});
    if (!missing.empty()) GTEST_SKIP() << "needs qemu-utils; missing: " << missing;
    WriteHostFile(path_, std::string(64 * 1024, '\0'));
  }

  TempDrive drive_;
  std::filesystem::path path_ = drive_.root() / "c.img";
};

// Whether some process holds a lock on the file, as /proc/locks lists them. Asked without
// taking one: qemu-io gives up on a file that is locked while it opens it.
bool SomeoneLocks(const std::filesystem::path& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return false;
  // A line per lock: "1: OFDLCK ADVISORY READ -1 MAJOR:MINOR:INODE START END".
  const std::string wanted = ":" + std::to_string(file.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(wanted) != std::string::npos) return true;
  }
  return false;
}

TEST_F(QemuLockTest, AnImageThatQemuHoldsIsInUse) {
  // qemu-io holds the image as a running machine would, until it is stopped.
  pid_t qemu = fork();
  ASSERT_GE(qemu, 0);
  if (qemu == 0) {
    execlp("qemu-io", "qemu-io", "-f", "raw", "-c", "sleep 20000", path_.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // Until qemu-io has opened it, the image is free.
  for (int attempt = 0; attempt < 400 && !SomeoneLocks(path_); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  bool refused = OpenImageFile(path_.string(), true).in_use;
  bool read_refused = false;
  BlockDeviceOpening reading = OpenImageFile(path_.string(), false);
  read_refused = reading.in_use;
  kill(qemu, SIGTERM);
  waitpid(qemu, nullptr, 0);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(read_refused);
  EXPECT_EQ(OpenImageFile(path_.string(), true).status, kHostOk);
}

TEST_F(QemuLockTest, QemuCannotOpenAnImageHeldHere) {
  for (bool writable : {true, false}) {
    BlockDeviceOpening held = OpenImageFile(path_.string(), writable);
    ASSERT_EQ(held.status, kHostOk);
    ToolRun qemu = RunTool("qemu-io -f raw -c 'write 0 512' " + ShellQuoted(path_.string()));
    EXPECT_NE(qemu.output.find("lock"), std::string::npos) << qemu.output;
    held.device.reset();
    qemu = RunTool("qemu-io -f raw -c 'write 0 512' " + ShellQuoted(path_.string()));
    EXPECT_EQ(qemu.output.find("lock"), std::string::npos) << qemu.output;
  }
}

}  // namespace
}  // namespace deadkeys
