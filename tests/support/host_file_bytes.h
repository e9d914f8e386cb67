// A host file's bytes, whole, for the tests to lay out and inspect; each throws, and so fails
// the test that called it, when the file cannot be read or written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace deadkeys {

std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace deadkeys
