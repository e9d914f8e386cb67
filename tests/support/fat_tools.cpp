/*
 * Builds, changes and checks FAT images by running shell commands and collecting their output and
 * exit status. The commands go through RunTool; ToolImage adds the quoted image name with the
 * volume's offset, and its steps that have to succeed throw with the tool's output in the message.
 * An image must hold a formatted volume before anything is put into it, and a folder must be made
 * before what goes inside it. Scratch files carry bytes between memory and the tools.
 */
#include "support/fat_tools.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "support/sample_drive.h"

namespace deadkeys {

namespace fs = std::filesystem;

namespace {

// dosfstools lives in the system folders, which an unprivileged user's path may leave out;
// mtools is told to take any geometry the boot sector gives.
constexpr const char* kToolSetting =
    "PATH=/usr/sbin:/sbin:$PATH; export PATH MTOOLS_SKIP_CHECK=1; ";

// Only picks a random name in the temporary folder. Nothing is created here: whoever writes to the
// path makes the file, and the caller removes it.
fs::path ScratchFile(const char* what) {
  std::random_device seed;
  return fs::temp_directory_path() /
         ("deadkeys-" + std::string(what) + "-" + std::to_string(std::mt19937_64(seed())()));
}

}  // namespace

const FatKind kFatKinds[3] = {
    {"FAT12", "-F 12", 1440},
    {"FAT16", "-F 16", 16 * 1024},
    {"FAT32", "-F 32", 40 * 1024},
};

void PrintTo(const FatKind& kind, std::ostream* out) { *out << kind.name; }

std::string BeyondLostClusters(const ToolRun& check) {
  static const char* const kTolerated[] = {
      "fsck.fat ",  "FATs differ but appear to be intact.", "  Using first FAT.",
      "Reclaimed ", "Free cluster summary uninitialized",   "Leaving filesystem unchanged.",
  };
  // Has to match the whole line, such as "a.img: 6 files, 20/2847 clusters"; the texts above need
  // only stand at the line's start.
  static const std::regex kSummary(".*: [0-9]+ files, [0-9]+/[0-9]+ clusters");
  std::string beyond;
  std::istringstream lines(check.output);
  for (std::string line; std::getline(lines, line);) {
    bool tolerated = line.empty() || std::regex_match(line, kSummary);
    for (const char* start : kTolerated) tolerated = tolerated || line.rfind(start, 0) == 0;
    if (!tolerated) beyond += line + "\n";
  }
  // fsck.fat exits with 1 when it finds errors it could repair, the tolerated ones among them, so
  // then the lines alone decide. Any other status but 0 is reported even if each line was
  // tolerated.
  if (check.status != 0 && check.status != 1)
    beyond += "exit status " + std::to_string(check.status);
  return beyond;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and a new string opened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolRun RunTool(const std::string& command) {
  fs::path output = ScratchFile("tool-output");
  // The braces send the output of the whole command line to the file; without them only the last
  // of several commands would be redirected.
  int status = std::system((std::string(kToolSetting) + "{ " + command + "; } >" +
                            ShellQuoted(output.string()) + " 2>&1")
                               .c_str());
  ToolRun run;
  run.output = ReadHostFile(output);
  fs::remove(output);
#ifdef WEXITSTATUS
  // On POSIX std::system returns a wait status, in which exit code 1 usually stands as 256, so it
  // has to be unpacked.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
  run.status = status;
#endif
  return run;
}

std::string MissingTools(std::initializer_list<std::string_view> tools) {
  static std::map<std::string, bool, std::less<>> found;  // looked up once per run
  std::string missing;
  for (std::string_view tool : tools) {
    // The map's std::less<> lets find compare a string_view directly; a string is made only for a
    // tool not looked up yet.
    auto known = found.find(tool);
    if (known == found.end()) {
      known =
          found.emplace(std::string(tool), RunTool("command -v " + std::string(tool)).status == 0)
              .first;
    }
    if (!known->second) {
      missing += (missing.empty() ? "" : " ") + std::string(tool);
    }
  }
  return missing;
}

void PokeLittle(std::string* image, std::uint64_t offset, std::size_t width, std::uint64_t value) {
  // The lowest byte goes first: 0x1234 with width 2 is stored as 34 12. Higher bits that do not
  // fit the width are dropped, and the image must already reach offset + width, since nothing here
  // makes it longer.
  for (std::size_t i = 0; i < width; ++i, value >>= 8) {
    (*image)[offset + i] = static_cast<char>(value & 0xFF);
  }
}

ToolRun ToolImage::MustRun(const std::string& command) const {
  ToolRun run = RunTool(command);
  if (run.status != 0) throw std::runtime_error(command + " failed: " + run.output);
  return run;
}

std::string ToolImage::Drive() const {
  // mtools reads "@@" and a number after the image name as the volume's start in bytes, as in
  // disk.img@@1048576.
  return ShellQuoted(path_.string() + (offset_ != 0 ? "@@" + std::to_string(offset_) : ""));
}

void ToolImage::Format(const std::string& mkfs_options, std::uint64_t kilobytes) {
  volume_bytes_ = kilobytes * 1024;
  if (!fs::exists(path_)) {
    MustRun("truncate -s " + std::to_string(offset_ + volume_bytes_) + " " +
            ShellQuoted(path_.string()));
  }
  // mkfs.fat counts the offset in 512-byte sectors, so 1048576 becomes 2048; the offset must be a
  // multiple of 512, or this volume would start before the place Drive names. --invariant keeps
  // random and time-based values out of the volume, so equal options give equal bytes.
  MustRun("mkfs.fat --invariant " + mkfs_options + " --offset=" + std::to_string(offset_ / 512) +
          " " + ShellQuoted(path_.string()) + " " + std::to_string(kilobytes));
}

void ToolImage::MakeFolder(const std::string& dos_path) {
  MustRun("mmd -i " + Drive() + " " + ShellQuoted("::" + dos_path));
}

void ToolImage::Put(const std::string& dos_path, std::string_view bytes) {
  fs::path source = ScratchFile("put");
  WriteHostFile(source, bytes);
  // -o overwrites an existing file without asking. RunTool is used instead of MustRun so that the
  // scratch file is removed before a failure throws.
  ToolRun run = RunTool("mcopy -o -i " + Drive() + " " + ShellQuoted(source.string()) + " " +
                        ShellQuoted("::" + dos_path));
  fs::remove(source);
  if (run.status != 0) throw std::runtime_error("mcopy to " + dos_path + " failed: " + run.output);
}

void ToolImage::SetReadOnly(const std::string& dos_path) {
  MustRun("mattrib -i " + Drive() + " +r " + ShellQuoted("::" + dos_path));
}

std::string ToolImage::Get(const std::string& dos_path) const {
  fs::path target = ScratchFile("get");
  ToolRun run = RunTool("mcopy -n -i " + Drive() + " " + ShellQuoted("::" + dos_path) + " " +
                        ShellQuoted(target.string()));
  std::string bytes = ReadHostFile(target);
  fs::remove(target);
  if (run.status != 0)
    throw std::runtime_error("mcopy from " + dos_path + " failed: " + run.output);
  return bytes;
}

std::string ToolImage::Dir(const std::string& dos_path) const {
  return MustRun("mdir -i " + Drive() + " " + ShellQuoted("::" + dos_path)).output;
}

ToolRun ToolImage::Check() const {
  if (offset_ == 0 && volume_bytes_ == 0)
    return RunTool("fsck.fat -n " + ShellQuoted(path_.string()));
  std::string bytes = Bytes();
  // With a 1440 KB volume and a 512-byte footer, length is 1474560 and the file 1475072 bytes, so
  // the volume is copied out below.
  std::uint64_t length = volume_bytes_ != 0 ? volume_bytes_ : bytes.size() - offset_;
  if (offset_ == 0 && length == bytes.size()) {
    return RunTool("fsck.fat -n " + ShellQuoted(path_.string()));
  }
  // fsck.fat reads a volume from a file's start to its end: the volume goes into one of its own.
  fs::path volume = ScratchFile("volume");
  WriteHostFile(volume, std::string_view(bytes).substr(offset_, length));
  ToolRun run = RunTool("fsck.fat -n " + ShellQuoted(volume.string()));
  fs::remove(volume);
  return run;
}

const char* const kSampleSystemFiles[4] = {"KBDSP.KBD", "KBDSP.TXT", "KBDPO.KBD", "KBDPO.TXT"};

const OtherFile kOtherImageFiles[2] = {
    {"WINDOWS/SYSTEM/Notas del teclado espanol.txt", "long name beside the layouts\r\n"},
    {"AUTOEXEC.BAT", "@echo off\r\n"},
};

void PutSampleDrive(ToolImage& image) {
  image.MakeFolder("WINDOWS");
  image.MakeFolder("WINDOWS/SYSTEM");
  for (const char* name : kSampleSystemFiles) {
    std::string relative = std::string("WINDOWS/SYSTEM/") + name;
    image.Put(relative, testing::SampleFile(relative));
  }
  for (const OtherFile& other : kOtherImageFiles) image.Put(other.dos_path, other.bytes);
}

}  // namespace deadkeys
