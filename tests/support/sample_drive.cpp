#include "support/sample_drive.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/host_file_bytes.h"

namespace deadkeys::testing {

std::string SampleFile(const std::string& relative) {
  const char* folder = std::getenv("DEADKEYS_SAMPLE_DIR");
  // Thrown, a test reports it as its failure and the others run on.
  if (folder == nullptr) {
    throw std::runtime_error(
        "DEADKEYS_SAMPLE_DIR is not set; run the tests through ctest, which sets it to the "
        "sample drive's folder");
  }
  return ReadHostFile(std::filesystem::path(folder) / relative);
}

}  // namespace deadkeys::testing
