/*
 * Makes a randomly named folder under the system's temporary directory, resolves each relative
 * path against it, and deletes it with its contents on destruction. Put creates missing parent
 * folders, so tests need not prepare them.
 */
#include "support/temp_drive.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "support/host_file_bytes.h"

namespace deadkeys {

namespace fs = std::filesystem;

TempDrive::TempDrive() {
  // A fresh name that nobody else holds: create_directory is false for one that exists.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("deadkeys-drive-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      root_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary drive folder");
}

// The calls take an error code so that a failed clean-up does not throw out of the destructor.
TempDrive::~TempDrive() {
  std::error_code ignored;
  // Permission bits a test took away must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only at the next increment, so restoring the owner's rights
    // here lets it into one that a test had locked.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

void TempDrive::Put(const std::string& relative, const std::string& bytes) {
  fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  WriteHostFile(path, bytes);
}

std::string TempDrive::Read(const std::string& relative) const {
  return ReadHostFile(root_ / relative);
}

bool TempDrive::Exists(const std::string& relative) const {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(root_ / relative, ignored));
}

std::vector<std::string> TempDrive::List(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_ / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace deadkeys
