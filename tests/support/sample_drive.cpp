#include "support/sample_drive.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace deadkeys::testing {

std::string SampleFile(const std::string& relative) {
  const char* folder = std::getenv("DEADKEYS_SAMPLE_DIR");
  // Thrown, a test reports it as its failure and the others run on.
  if (folder == nullptr) {
    throw std::runtime_error(
        "DEADKEYS_SAMPLE_DIR is not set; run the tests through ctest, which sets it to the "
        "sample drive's folder");
  }
  std::ifstream file(std::string(folder) + "/" + relative, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the sample file " + relative);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace deadkeys::testing
