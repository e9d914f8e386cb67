// A host under test with a place of its own to stand in, and ways to lay files out there and
// look at them that do not go through the host: what the contract suite of the host files
// needs of each host. MemoryGround is the tests' in-memory host; FolderGround<Host> a real
// host on a temporary folder, laid out through the C++ library.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/memory_host_files.h"
#include "support/temp_drive.h"

namespace deadkeys {

class MemoryGround {
 public:
  static constexpr const char* kName = "memory";
  HostFiles& host() { return host_; }
  MemoryHostFiles& memory() { return host_; }
  // The host path of a path below the ground's folder ("" for the folder itself).
  std::string Path(const std::string& relative) const {
    return relative.empty() ? "/c" : "/c/" + relative;
  }
  void AddFolder(const std::string& relative) { host_.AddFolder(Path(relative)); }
  void Put(const std::string& relative, const std::string& bytes) {
    host_.PutFile(Path(relative), bytes);
  }
  // Through links, as a reader of the file gets it.
  std::string Read(const std::string& relative) const {
    std::optional<std::string> path = host_.Followed(Path(relative));
    return path ? host_.FileBytes(*path).value_or("<missing>") : "<loop>";
  }
  bool Exists(const std::string& relative) const {
    std::vector<std::string> names = host_.Names(Path(FolderOf(relative)));
    std::string name = relative.substr(relative.rfind('/') + 1);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  std::vector<std::string> List(const std::string& relative) const {
    return host_.Names(Path(relative));
  }
  void MakeReadOnly(const std::string& relative) {
    host_.PutFile(Path(relative), Read(relative), true);
  }
  bool PutLink(const std::string& relative, const std::string& target) {
    host_.PutLink(Path(relative), target);
    return true;
  }
  bool IsLink(const std::string& relative) const { return host_.IsLink(Path(relative)); }
  // As a program that writes a new file and renames it over the old one.
  void ReplaceWithNewFile(const std::string& relative, const std::string& bytes) {
    Put(relative, bytes);
  }
  // The same file given new bytes later, as a program that writes it in place.
  void ChangeInPlace(const std::string& relative, const std::string& bytes) {
    host_.RewriteInPlace(Path(relative), bytes);
  }
  void Remove(const std::string& relative) { host_.RemoveEntry(Path(relative)); }
  std::optional<int> OpenHandles() const { return host_.OpenHandles(); }

 private:
  static std::string FolderOf(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? "" : relative.substr(0, slash);
  }
  MemoryHostFiles host_;
};

template <typename Host>
class FolderGround {
 public:
  HostFiles& host() { return host_; }
  std::string Path(const std::string& relative) const {
    std::u8string root = drive_.root().u8string();
    std::string path(root.begin(), root.end());
    return relative.empty() ? path : path + "/" + relative;
  }
  void AddFolder(const std::string& relative) {
    std::filesystem::create_directories(drive_.root() / relative);
  }
  void Put(const std::string& relative, const std::string& bytes) { drive_.Put(relative, bytes); }
  std::string Read(const std::string& relative) const {
    return drive_.Exists(relative) ? drive_.Read(relative) : "<missing>";
  }
  bool Exists(const std::string& relative) const { return drive_.Exists(relative); }
  std::vector<std::string> List(const std::string& relative) const { return drive_.List(relative); }
  void MakeReadOnly(const std::string& relative) {
    namespace fs = std::filesystem;
    fs::permissions(drive_.root() / relative,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // False where the host does not let the tests make one.
  bool PutLink(const std::string& relative, const std::string& target) {
    std::error_code error;
    std::filesystem::create_directories((drive_.root() / relative).parent_path());
    std::filesystem::create_symlink(target, drive_.root() / relative, error);
    return !error;
  }
  bool IsLink(const std::string& relative) const {
    return std::filesystem::is_symlink(drive_.root() / relative);
  }
  void ReplaceWithNewFile(const std::string& relative, const std::string& bytes) {
    drive_.Put(relative + ".other", bytes);
    std::filesystem::rename(drive_.root() / (relative + ".other"), drive_.root() / relative);
  }
  void ChangeInPlace(const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = drive_.root() / relative;
    {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // As later as a wait at a question makes it: the clock's ticks are coarser than a test.
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  }
  void Remove(const std::string& relative) { std::filesystem::remove(drive_.root() / relative); }
  std::optional<int> OpenHandles() const { return std::nullopt; }

 private:
  TempDrive drive_;
  Host host_;
};

}  // namespace deadkeys
