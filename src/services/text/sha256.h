// SHA-256 (FIPS 180-4) of a byte string: the digest the history of rewrites names file contents
// by, so that a copy can be checked against the file it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace deadkeys {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);
// The digest as sha256sum prints it: 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);
std::string Sha256HexOf(const Sha256Digest& digest);

}  // namespace deadkeys
