// The keyed hash against vectors computed elsewhere, and the process's key.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/keyed_hash.h"

namespace quorvil::hashing {
namespace {

// Bytes 00, 01, ... of the given length: the messages of the vectors below.
std::string counting(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST(KeyedHash, SipHash24MatchesTheAuthorsVectors) {
  // The reference vectors of the SipHash paper and its reference code: key
  // 00..0f, messages of 0 to 8 and 15 bytes.
  const Key key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {0, 0x726fdb47dd0e0e31ull}, {1, 0x74f839c593dc67fdull}, {2, 0x0d6c8009d9a94f5aull},
      {3, 0x85676696d7fb7e2dull}, {4, 0xcf2794e0277187b7ull}, {5, 0x18765564cd99a68dull},
      {6, 0xcbc9466e58fee3ceull}, {7, 0xab0200f58b01d137ull}, {8, 0x93f5f5799a932462ull},
      {15, 0xa129ca6149be45e5ull},
  };
  for (const auto& [length, expected] : vectors) {
    EXPECT_EQ((siphash<2, 4>(key, counting(length))), expected) << length << " bytes";
  }
}

TEST(KeyedHash, SipHash13MatchesCPython) {
  // No vectors are published for 1-3; these are CPython's hash() of the same
  // bytes objects (its siphash13) under PYTHONHASHSEED=0, which zeroes the
  // key, and PYTHONHASHSEED=42, whose key is the first 16 bytes of its
  // seeded generator. Lengths cover a tail alone, whole words and both.
  const Key zero{0, 0};
  const Key seeded{0xdc504fd368cd90afull, 0xb920bb9ffe99e9c1ull};
  struct Vector {
    std::size_t length;
    std::uint64_t under_zero;
    std::uint64_t under_seeded;
  };
  const Vector vectors[] = {
      {1, 0x68a914128e01e473ull, 0xce880c366bcf3489ull},  {7, 0x2f098ab0c751325aull, 0xce280fabc397fbdaull},
      {8, 0xead411e67ebe2eeaull, 0x60866c3c108c6afbull},  {9, 0x75927f9d95124362ull, 0x68814005f7469e03ull},
      {15, 0xf30eb725bb91c9eaull, 0x94ace24d68c18cf8ull}, {16, 0x8972188433a5c5b7ull, 0x339176f3ac59ce05ull},
      {17, 0x4883c49a2c009c1dull, 0xed2706b414c296f1ull}, {32, 0x31ef8061c910629bull, 0x26f2ecd47de50371ull},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(siphash13(zero, counting(v.length)), v.under_zero) << v.length << " bytes";
    EXPECT_EQ(siphash13(seeded, counting(v.length)), v.under_seeded) << v.length << " bytes";
  }
}

TEST(KeyedHash, TheProcessKeyIsDrawnOnceForEveryThread) {
  std::vector<const Key*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &process_key(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Key* key : seen) EXPECT_EQ(key, &process_key());

  const Key& key = process_key();
  if (const char* fixed = std::getenv("QUORVIL_TEST_HASH_KEY"); fixed != nullptr && *fixed != '\0') {
    // The test hook's key (tests/cpp/fixed_hash_key.cpp).
    const std::uint64_t seed = std::strtoull(fixed, nullptr, 10);
    EXPECT_EQ(key.k0, seed);
    EXPECT_EQ(key.k1, ~seed);
  } else {
    EXPECT_FALSE(key.k0 == 0 && key.k1 == 0);
    EXPECT_EQ(TextHash{}("label"), siphash13(key, "label"));
  }
}

}  // namespace
}  // namespace quorvil::hashing
