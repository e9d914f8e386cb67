// A temporary host folder standing for drive C, with the helpers tests need to lay files
// out in it and to read them back byte for byte.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace deadkeys {

class TempDrive {
 public:
  TempDrive();
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // relative is a host path below the root, such as "WINDOWS/SYSTEM/KBDSP.KBD".
  void Put(const std::string& relative, const std::string& bytes);
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  // The names in a folder below the root, sorted.
  std::vector<std::string> List(const std::string& relative) const;

 private:
  std::filesystem::path root_;
};

}  // namespace deadkeys
