// SHA-256 against the published test vectors (FIPS 180-4 examples and the NIST byte-oriented
// vectors), including the lengths where the padding needs a second block.
#include "services/text/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace deadkeys {
namespace {

struct Vector {
  const char* name;
  // A std::string, so that messages made of zero bytes keep their full length.
  std::string message;
  const char* digest;
};

// Padding adds one byte and an 8-byte length, and blocks have 64 bytes. 55 + 1 + 8 = 64 still fits
// one block, while 56 and 57 spill into a second. 64 zero bytes fill a block exactly, so the next
// holds nothing but padding. The long messages carry the state across many blocks: a million bytes
// make 15625 full ones before the padding.
const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks of padding (448 bits)", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
     "pqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"one byte 0xbd", "\xbd", "68325720aabd7c82f30f554b313d0570c95accbb7dc4b5aae11204c08ffe732b"},
    {"four bytes", "\xc9\x8c\x8e\x55",
     "7abc22c0ae5af26ce93dbb94433a0e0b2e119d014f8e7f65bd56c61ccccd9504"},
    {"55 zero bytes", std::string(55, '\0'),
     "02779466cdec163811d078815c633f21901413081449002f24aa3e80f0b88ef7"},
    {"56 zero bytes", std::string(56, '\0'),
     "d4817aa5497628e7c77e6b606107042bbba3130888c5f47a375e6179be789fbb"},
    {"57 zero bytes", std::string(57, '\0'),
     "65a16cb7861335d5ace3c60718b5052e44660726da4cd13bb745381b235a1785"},
    {"64 zero bytes", std::string(64, '\0'),
     "f5a5fd42d16a20302798ef6ed309979b43003d2320d9f0e8ea9831a92759fb4b"},
    {"1000 bytes 0x41", std::string(1000, 'A'),
     "c2e686823489ced2017f6059b8b239318b6364f6dcd835d0a519105a1eadd6e4"},
    {"a million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, GivesThePublishedDigests) {
  for (const Vector& vector : kVectors) {
    // The comparison is by text, so the digest must come in lower-case hex. A failure names its
    // vector and the loop goes on, which shows whether only certain lengths are affected.
    EXPECT_EQ(Sha256Hex(vector.message), vector.digest) << vector.name;
  }
}

}  // namespace
}  // namespace deadkeys
