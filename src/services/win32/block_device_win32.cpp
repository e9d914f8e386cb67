// Image files on Windows: positional reads and writes on one handle opened without write
// sharing, so that no other program can write the image while it is open here, and none that
// writes it already lets it be opened.
#include <windows.h>

#include <algorithm>

#include "services/host/block_device.h"
#include "services/text/error.h"
#include "services/win32/host_files_win32.h"
#include "services/win32/wide_text_win32.h"

namespace deadkeys {

namespace {

// ReadFile and WriteFile count in a DWORD, so longer requests go in pieces of at most 1 GiB; a
// length of 4 GiB cast directly would become 0.
constexpr DWORD kLargestTransfer = 1u << 30;

HostStatus LastError() { return FromWin32Error(GetLastError()); }

// Splits a 64-bit offset into the two halves the calls take: 0x100000200 gives Offset 0x200 and
// OffsetHigh 1. Each transfer names its own position this way, so none depends on where the last
// one stopped.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED position = {};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// Owns the handle and closes it when destroyed; copying is ruled out because two owners would
// close it twice. The size is the one measured at opening.
class Win32BlockDevice : public BlockDevice {
 public:
  Win32BlockDevice(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  ~Win32BlockDevice() override { CloseHandle(file_); }
  Win32BlockDevice(const Win32BlockDevice&) = delete;
  Win32BlockDevice& operator=(const Win32BlockDevice&) = delete;

  std::uint64_t Size() const override { return size_; }

  HostStatus ReadAt(std::uint64_t offset, std::span<char> bytes) override {
    while (!bytes.empty()) {
      DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestTransfer));
      DWORD got = 0;
      OVERLAPPED position = At(offset);
      if (!ReadFile(file_, bytes.data(), wanted, &got, &position)) {
        // A read that starts at or past the end of the file is reported as a media error. A range
        // crossing the end gets there on its second round, with the front of the buffer already
        // filled.
        return GetLastError() == ERROR_HANDLE_EOF ? kMediaError : LastError();
      }
      // Without progress the loop would never finish.
      if (got == 0) return kMediaError;
      bytes = bytes.subspan(got);
      offset += got;
    }
    return kHostOk;
  }

  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestTransfer));
      DWORD put = 0;
      OVERLAPPED position = At(offset);
      if (!WriteFile(file_, bytes.data(), wanted, &put, &position)) return LastError();
      if (put == 0) return kDiskFull;
      bytes.remove_prefix(put);
      offset += put;
    }
    return kHostOk;
  }

  // Written bytes may still sit in the system's cache until this call pushes them out.
  HostStatus Flush() override { return FlushFileBuffers(file_) ? kHostOk : LastError(); }

 private:
  HANDLE file_;
  std::uint64_t size_;
};

}  // namespace

BlockDeviceOpening OpenImageFile(const std::string& path, bool writable) {
  BlockDeviceOpening opening;
  DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Saved at once, since later calls may overwrite the thread's last error.
    DWORD error = GetLastError();
    opening.in_use = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    opening.status = opening.in_use ? kAccessDenied : FromWin32Error(error);
    return opening;
  }
  LARGE_INTEGER size;
  BY_HANDLE_FILE_INFORMATION information;
  // The calls short-circuit, so the last error belongs to the one that failed.
  if (!GetFileInformationByHandle(file, &information) || !GetFileSizeEx(file, &size)) {
    opening.status = LastError();
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    opening.status = kAccessDenied;
  } else if (GetFileType(file) != FILE_TYPE_DISK) {
    opening.status = kAccessDenied;
  }
  // No device owns the handle yet, so a refusal has to close it here.
  if (opening.status != kHostOk) {
    CloseHandle(file);
    return opening;
  }
  opening.device =
      std::make_unique<Win32BlockDevice>(file, static_cast<std::uint64_t>(size.QuadPart));
  return opening;
}

}  // namespace deadkeys
