#pragma once
// Keys that two unkeyed string hashes map to one value, as an attacker would
// build them, and random keys of the same length to compare with: the tests
// check that such keys convert like any others, the benchmarks
// (bench/flooding_bench.cpp) that they cost no more.
//
// Both hashes read a key eight bytes at a time and fold each word into a
// 64-bit state by a step that can be solved for the word: given the state
// before and the state wanted after, exactly one word leads there. A key of
// four words is two units of two words. For one unit, every first word `a`
// has exactly one second word that brings the state to a fixed target; when
// that word happens to be printable, (a, b) is one more choice for the unit.
// Any choice for the first unit followed by any choice for the second gives
// the same final state, so m choices per unit make m * m keys with one hash
// (the multicollision of iterated hashes). Printable second words come by
// chance, about one first word in six thousand: a few million tries.
//
// The hashes:
// - `StdHash`: the 64-bit std::hash of a string in GCC's library (the
//   import's label and field tables hashed with it);
// - `OldCellHash`: the inline hash the export's cell table used.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvil::testing {

// Letters, digits and punctuation that need no escape in JSON and are a
// cell of their own in the notation (no '|', brackets, quotes or space).
inline constexpr std::string_view kKeyAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:;<=>?@^_`~";

inline constexpr std::size_t kKeyWords = 4;
inline constexpr std::size_t kKeyBytes = 8 * kKeyWords;

// The inverse of an odd number modulo 2^64 (Newton's iteration).
constexpr std::uint64_t inverse(std::uint64_t odd) {
  std::uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}

struct StdHash {
  static constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ull;
  static constexpr std::uint64_t kInv = inverse(kMul);
  static constexpr std::uint64_t shift_mix(std::uint64_t v) { return v ^ (v >> 47); }
  static constexpr std::uint64_t start(std::size_t length) { return 0xc70f6907ull ^ (length * kMul); }
  static constexpr std::uint64_t step(std::uint64_t state, std::uint64_t word) {
    return (state ^ (shift_mix(word * kMul) * kMul)) * kMul;
  }
  // The word that takes `state` to `target`; shift_mix by 47 undoes itself.
  static constexpr std::uint64_t solve(std::uint64_t state, std::uint64_t target) {
    const std::uint64_t mixed = (target * kInv) ^ state;
    return shift_mix(mixed * kInv) * kInv;
  }
};

struct OldCellHash {
  static constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  static constexpr std::uint64_t kInv = inverse(kMul);
  static constexpr std::uint64_t start(std::size_t length) { return length * kMul; }
  static constexpr std::uint64_t step(std::uint64_t state, std::uint64_t word) {
    const std::uint64_t h = (state ^ word) * kMul;
    return h ^ (h >> 29);
  }
  static constexpr std::uint64_t solve(std::uint64_t state, std::uint64_t target) {
    const std::uint64_t h = target ^ (target >> 29) ^ (target >> 58);
    return (h * kInv) ^ state;
  }
};

inline bool printable(std::uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    if (kKeyAlphabet.find(static_cast<char>(word >> (8 * i))) == std::string_view::npos) return false;
  }
  return true;
}

inline std::uint64_t random_word(std::mt19937_64& rng) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(kKeyAlphabet[rng() % kKeyAlphabet.size()])} << (8 * i);
  }
  return word;
}

inline void append_word(std::string& out, std::uint64_t word) {
  char bytes[8];
  std::memcpy(bytes, &word, 8);  // the hashes load words little-endian, as x86-64 does
  out.append(bytes, 8);
}

// `count` distinct keys of kKeyBytes bytes that `Hash` maps to one value.
template <typename Hash>
std::vector<std::string> colliding_keys(std::size_t count, std::uint64_t seed = 1) {
  std::mt19937_64 rng(seed);
  std::size_t per_unit = 1;
  while (per_unit * per_unit < count) ++per_unit;
  std::uint64_t state = Hash::start(kKeyBytes);
  std::vector<std::string> units[2];
  for (auto& choices : units) {
    const std::uint64_t target = Hash::step(Hash::step(state, random_word(rng)), random_word(rng));
    while (choices.size() < per_unit) {
      const std::uint64_t first = random_word(rng);
      const std::uint64_t second = Hash::solve(Hash::step(state, first), target);
      if (!printable(second)) continue;
      std::string pair;
      append_word(pair, first);
      append_word(pair, second);
      choices.push_back(std::move(pair));
    }
    state = target;
  }
  std::vector<std::string> keys;
  keys.reserve(count);
  for (const std::string& head : units[0]) {
    for (const std::string& tail : units[1]) {
      if (keys.size() == count) return keys;
      keys.push_back(head + tail);
    }
  }
  return keys;
}

// `count` keys of kKeyBytes random characters of the same alphabet.
inline std::vector<std::string> random_keys(std::size_t count, std::uint64_t seed = 2) {
  std::mt19937_64 rng(seed);
  std::vector<std::string> keys(count);
  for (std::string& key : keys) {
    for (std::size_t i = 0; i < kKeyWords; ++i) append_word(key, random_word(rng));
  }
  return keys;
}

}  // namespace quorvil::testing
