#pragma once
// Hashing of text that comes from input, keyed by a secret drawn once per
// process, so that nobody who writes a document can pick keys that fall into
// one chain of a table (hash flooding). SipHash-1-3: the keyed hash CPython
// and Rust use for their own tables, fast on short keys.
//
// The secret is the library's only global state: const once drawn, drawn
// thread-safely on first use (a function-local static). Nothing written
// depends on it: every output is in key or input order, never in a table's.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvil::hashing {

struct Key {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// The process's secret, drawn from the system's random source on first use.
const Key& process_key() noexcept;

// Test builds define this to fix the secret, so that a test can run under a
// chosen key (tests/cpp/fixed_hash_key.cpp); false keeps the drawn one. Weak
// and hidden: the library has no definition, and no program that loads it
// can supply one.
[[gnu::weak, gnu::visibility("hidden")]] bool fixed_key_for_tests(Key& key) noexcept;

namespace detail {

// Eight bytes as a little-endian number, whatever the machine's order.
inline std::uint64_t load_le(const char* p, std::size_t n = 8) noexcept {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, p, n);
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, 8);
  } else {
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  }
  return word;
}

}  // namespace detail

// SipHash with `C` compression and `D` finalization rounds; the library uses
// 1-3, and 2-4 is there for its published test vectors.
template <int C, int D>
std::uint64_t siphash(const Key& key, std::string_view bytes) noexcept {
  std::uint64_t v0 = 0x736f6d6570736575ull ^ key.k0;
  std::uint64_t v1 = 0x646f72616e646f6dull ^ key.k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ key.k0;
  std::uint64_t v3 = 0x7465646279746573ull ^ key.k1;
  const auto rounds = [&](int count) {
    for (int i = 0; i < count; ++i) {
      v0 += v1;
      v1 = std::rotl(v1, 13);
      v1 ^= v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = std::rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = std::rotl(v1, 17);
      v1 ^= v2;
      v2 = std::rotl(v2, 32);
    }
  };
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    const std::uint64_t m = detail::load_le(p);
    v3 ^= m;
    rounds(C);
    v0 ^= m;
  }
  const std::uint64_t last = (static_cast<std::uint64_t>(bytes.size()) << 56) | (n > 0 ? detail::load_le(p, n) : 0);
  v3 ^= last;
  rounds(C);
  v0 ^= last;
  v2 ^= 0xff;
  rounds(D);
  return v0 ^ v1 ^ v2 ^ v3;
}

inline std::uint64_t siphash13(const Key& key, std::string_view bytes) noexcept {
  return siphash<1, 3>(key, bytes);
}

// The hash of every table keyed by input text; transparent, so that a table
// of strings is searched with a string_view.
struct TextHash {
  using is_transparent = void;
  Key key = process_key();
  std::size_t operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(siphash13(key, text));
  }
};

}  // namespace quorvil::hashing
