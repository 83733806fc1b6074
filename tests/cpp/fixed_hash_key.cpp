// Linked into every test binary: QUORVIL_TEST_HASH_KEY=N runs the binary
// under a hash key made from N instead of a drawn one, so that ctest can run
// the differential tests under chosen keys (tests/CMakeLists.txt). Only the
// tests read the variable; the library never does.

#include <cstdint>
#include <cstdlib>

#include "core/keyed_hash.h"

namespace quorvil::hashing {

bool fixed_key_for_tests(Key& key) noexcept {
  const char* text = std::getenv("QUORVIL_TEST_HASH_KEY");
  if (text == nullptr || *text == '\0') return false;
  const std::uint64_t seed = std::strtoull(text, nullptr, 10);
  key = Key{seed, ~seed};
  return true;
}

}  // namespace quorvil::hashing
