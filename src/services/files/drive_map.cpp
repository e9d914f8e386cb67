#include "services/files/drive_map.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "services/text/error.h"

namespace deadkeys {

namespace {

std::string UpperAscii(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The part of a DOS path after its drive, or nothing when it names a drive other than C.
std::optional<std::string_view> OnDriveC(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (dos_path[0] != 'c' && dos_path[0] != 'C') return std::nullopt;
    dos_path.remove_prefix(2);
  }
  return dos_path;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  while (!path.empty() && IsSeparator(path.front())) path.remove_prefix(1);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Control bytes (NUL above all, which would cut the host path short) make no valid name.
bool HasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The entry of the folder that the component stands for: its exact upper-case spelling when
// present, else the smallest name equal to it ignoring ASCII case, so the choice is stable.
std::optional<std::string> MatchEntry(const std::vector<std::string>& names,
                                      const std::string& upper) {
  std::optional<std::string> best;
  for (const std::string& name : names) {
    if (UpperAscii(name) != upper) continue;
    if (name == upper) return name;
    if (!best || name < *best) best = name;
  }
  return best;
}

}  // namespace

HostStatus ResolveDosPath(HostFiles& host, const std::string& drive_c, std::string_view dos_path,
                          HostPath* resolved) {
  if (dos_path.empty()) return kBadFileName;
  std::optional<std::string_view> on_c = OnDriveC(dos_path);
  if (!on_c) return kFileNotFound;
  std::vector<std::string_view> parts = SplitComponents(*on_c);
  if (parts.back().empty()) return kFileNotFound;

  std::string folder = drive_c;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string_view part = parts[i];
    // "." and ".." are never looked up, so a path cannot climb out of the drive folder.
    if (part.empty() || part == "." || part == "..") return kPathNotFound;
    if (HasControlByte(part)) return kBadFileName;

    std::vector<std::string> names;
    if (HostStatus status = host.ListFolder(folder, &names); status != kHostOk) {
      *resolved = HostPath{folder, false};
      return status;
    }
    std::string upper = UpperAscii(part);
    std::optional<std::string> entry = MatchEntry(names, upper);
    if (!entry) {
      *resolved = HostPath{JoinHost(folder, upper), false};
      return last ? kHostOk : kPathNotFound;
    }
    folder = JoinHost(folder, *entry);
  }
  *resolved = HostPath{folder, true};
  return kHostOk;
}

}  // namespace deadkeys
