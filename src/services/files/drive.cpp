#include "services/files/drive.h"

namespace deadkeys {

namespace {

// Files are read in chunks of this size until their end, so that pipes and devices read as
// files do; most of the files the programs read whole fit in one.
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

HostStatus ReadInChunks(Drive& drive, Drive::Handle handle, std::string* bytes,
                        const std::function<bool(std::string_view)>& enough) {
  std::string chunk;
  do {
    if (HostStatus status = drive.Read(handle, kReadChunk, &chunk); status != kHostOk) {
      return status;
    }
    bytes->append(chunk);
  } while (chunk.size() == kReadChunk && !(enough && enough(*bytes)));
  return kHostOk;
}

}  // namespace deadkeys
