#include "core/keyed_hash.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <random>

namespace quorvil::hashing {

namespace {

bool from_getrandom(Key& key) noexcept {
  unsigned char bytes[sizeof(Key)];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  std::memcpy(&key, bytes, sizeof key);
  return true;
}

// Where getrandom(2) is refused (an old kernel, a sandbox's filter): the
// standard library's device, and failing that the clock and addresses,
// which still differ from process to process.
Key from_fallbacks() noexcept {
  try {
    std::random_device device;
    const auto word = [&] { return (std::uint64_t{device()} << 32) | device(); };
    return Key{word(), word()};
  } catch (...) {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto here = reinterpret_cast<std::uintptr_t>(&now);
    const auto code = reinterpret_cast<std::uintptr_t>(&from_fallbacks);
    return Key{siphash13(Key{now, here}, "quorvil"), siphash13(Key{code, now}, "hash key")};
  }
}

Key draw_key() noexcept {
  Key key;
  if (fixed_key_for_tests != nullptr && fixed_key_for_tests(key)) return key;
  if (from_getrandom(key)) return key;
  return from_fallbacks();
}

}  // namespace

const Key& process_key() noexcept {
  static const Key key = draw_key();
  return key;
}

}  // namespace quorvil::hashing
