// A run of kbdtable on an in-memory drive (with one device) with its two output streams
// caught, on a small Spanish layout: the acute key's á and the five space entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "support/layout_images.h"
#include "support/memory_host_files.h"

namespace deadkeys {

class KbdtableFixture : public ::testing::Test {
 public:
  static inline const std::string kPairs =
      "\xB4"
      "a\xB4 ` ^ \xA8 ~ ";
  static inline const std::string kResults = "\xE1\xB4`^\xA8~";
  // The configuration that gives that table.
  // The history of rewrites, in the drive's memory too but outside /d.
  static inline const std::string kHistory = "/state/deadkeys";
  static inline const std::string kConfiguration =
      "a \r\n\xE1\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";

 protected:
  KbdtableFixture() { drive_.PutFile("/d/KBDSP.KBD", testing::LayoutFile(kPairs, kResults)); }

  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    KbdtableHost host{drive_, out_, err_};
    host.history_place = {kHistory, ""};
    host.now = now_;
    host.source_date_epoch = source_date_epoch_;
    return RunKbdtable(arguments, host);
  }

  bool OutHas(const std::string& text) const { return out_.str().find(text) != std::string::npos; }

  std::int64_t now_ = 1797940800;  // 2026-12-22 12:00 UTC
  std::optional<std::string> source_date_epoch_;

  // An in-memory drive with devices: /dev/stdout, that keeps what is written to it; an
  // endless one that gives `endless_start` and then `endless_byte` for ever, counting what is
  // read of it; and a standard input that reads as the file /dev/stdin when there is one.
  class DriveWithDevice : public MemoryHostFiles {
   public:
    static constexpr const char* kEndless = "/dev/endless";

    std::optional<HostStatus> WriteToDevice(const std::string& path,
                                            std::string_view bytes) override {
      if (path != "/dev/stdout") return std::nullopt;
      written += bytes;
      return kHostOk;
    }
    HostStatus OpenStandardInput(Handle* handle) override {
      return OpenStream("/dev/stdin", handle);
    }
    HostStatus InspectPath(const std::string& path, HostEntry* entry) override {
      if (path != kEndless) return MemoryHostFiles::InspectPath(path, entry);
      *entry = Device();
      return kHostOk;
    }
    HostStatus OpenStream(const std::string& path, Handle* handle) override {
      if (path != kEndless) return MemoryHostFiles::OpenStream(path, handle);
      *handle = kEndlessHandle;
      return kHostOk;
    }
    HostStatus Identify(Handle handle, HostEntry* entry) override {
      if (handle != kEndlessHandle) return MemoryHostFiles::Identify(handle, entry);
      *entry = Device();
      return kHostOk;
    }
    HostStatus Read(Handle handle, std::size_t max_bytes, std::string* bytes) override {
      if (handle != kEndlessHandle) return MemoryHostFiles::Read(handle, max_bytes, bytes);
      bytes->clear();
      for (std::size_t i = 0; i < max_bytes; ++i, ++endless_read) {
        bytes->push_back(endless_read < endless_start.size() ? endless_start[endless_read]
                                                             : endless_byte);
      }
      return kHostOk;
    }
    HostStatus Close(Handle handle) override {
      return handle == kEndlessHandle ? kHostOk : MemoryHostFiles::Close(handle);
    }

    std::string written;
    std::string endless_start;
    char endless_byte = '\0';
    std::size_t endless_read = 0;

   private:
    static constexpr Handle kEndlessHandle = -100;  // never one of the memory drive's
    static HostEntry Device() {
      HostEntry device;
      device.kind = HostEntry::Kind::kOther;  // with a size of 0, as a device has
      return device;
    }
  };

  DriveWithDevice drive_;
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace deadkeys
