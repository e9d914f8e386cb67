#include "support/sample_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace deadkeys::testing {

std::string SampleFile(const std::string& relative) {
  const char* folder = std::getenv("DEADKEYS_SAMPLE_DIR");
  if (folder == nullptr) {
    ADD_FAILURE() << "DEADKEYS_SAMPLE_DIR is not set";
    return "";
  }
  std::ifstream file(std::string(folder) + "/" + relative, std::ios::binary);
  if (!file) ADD_FAILURE() << "cannot read the sample file " << relative;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace deadkeys::testing
