#include "services/files/drive_map.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "services/text/ascii.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Adds a component to a host path in place: the walk down the drive extends one string.
void AppendComponent(std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += name;
}

// The part of a DOS path after its drive, or nothing when it names a drive other than C.
std::optional<std::string_view> OnDriveC(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (dos_path[0] != 'c' && dos_path[0] != 'C') return std::nullopt;
    dos_path.remove_prefix(2);
  }
  return dos_path;
}

// Control bytes (NUL above all, which would cut the host path short) make no valid name.
bool HasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The entry of the folder that the component stands for: its exact upper-case spelling when
// present, else the smallest name equal to it ignoring ASCII case, so the choice is stable.
const std::string* MatchEntry(const std::vector<std::string>& names, std::string_view upper) {
  const std::string* best = nullptr;
  for (const std::string& name : names) {
    if (!SameIgnoringAsciiCase(name, upper)) continue;
    if (name == upper) return &name;
    if (!best || name < *best) best = &name;
  }
  return best;
}

}  // namespace

DriveMap::DriveMap(Drive& drive, std::string drive_c)
    : drive_(drive), drive_c_(std::move(drive_c)) {}

const std::vector<std::string>* DriveMap::Listing(const std::string& folder, HostStatus* status) {
  for (const auto& [listed, names] : listings_) {
    if (listed == folder) return &names;
  }
  std::vector<std::string> names;
  names.reserve(16);  // room for a usual folder
  *status = drive_.ListFolder(folder, &names);
  if (*status != kHostOk) return nullptr;
  return &listings_.emplace_back(folder, std::move(names)).second;
}

void DriveMap::NoteCreated(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return;
  std::string name = host_path.substr(slash + 1);
  for (auto& [listed, names] : listings_) {
    std::string path = listed;
    AppendComponent(path, name);
    if (path == host_path) names.push_back(name);
  }
}

HostStatus DriveMap::Resolve(std::string_view dos_path, HostPath* resolved) {
  if (dos_path.empty()) return kBadFileName;
  std::optional<std::string_view> on_c = OnDriveC(dos_path);
  if (!on_c) return kFileNotFound;
  std::string_view rest = *on_c;
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || IsSeparator(rest.back())) return kFileNotFound;

  std::string folder = drive_c_;
  std::string upper;
  for (;;) {
    std::size_t end = static_cast<std::size_t>(std::find_if(rest.begin(), rest.end(), IsSeparator) -
                                               rest.begin());
    std::string_view part = rest.substr(0, end);
    bool last = end == rest.size();
    // "." and ".." are never looked up, so a path cannot climb out of the drive folder.
    if (part.empty() || part == "." || part == "..") return kPathNotFound;
    if (HasControlByte(part)) return kBadFileName;

    HostStatus status = kHostOk;
    const std::vector<std::string>* names = Listing(folder, &status);
    if (!names) {
      *resolved = HostPath{std::move(folder), false};
      return status;
    }
    upper.assign(part);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
    const std::string* entry = MatchEntry(*names, upper);
    AppendComponent(folder, entry ? std::string_view(*entry) : std::string_view(upper));
    if (!entry) {
      *resolved = HostPath{std::move(folder), false};
      return last ? kHostOk : kPathNotFound;
    }
    if (last) break;
    rest.remove_prefix(end + 1);
  }
  *resolved = HostPath{std::move(folder), true};
  return kHostOk;
}

HostStatus ResolveDosPath(Drive& drive, const std::string& drive_c, std::string_view dos_path,
                          HostPath* resolved) {
  return DriveMap(drive, drive_c).Resolve(dos_path, resolved);
}

}  // namespace deadkeys
