#pragma once
// An object of a tape in key order: its members sorted by the UTF-8 bytes of
// their keys, the last of repeated keys kept, as every walk of the import
// and every JSON text the import writes sees them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "core/growing.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// Appends the key nodes of object `object` in text order to `out`; returns
// how many. A member's value is the node after its key.
std::size_t members_in_text_order(const Tape& tape, std::uint32_t object, Growing<std::uint32_t>& out);

// Puts the `count` key nodes at the end of `out`, in text order as the
// function above leaves them, into key order, the last of repeated keys
// kept; returns how many stay (the array is cut to them).
std::size_t order_members(const Tape& tape, Growing<std::uint32_t>& out, std::size_t count);

// Both steps: appends the key nodes of `object` in key order; returns how many.
inline std::size_t sorted_members(const Tape& tape, std::uint32_t object, Growing<std::uint32_t>& out) {
  return order_members(tape, out, members_in_text_order(tape, object, out));
}

// The key node of `key` among members in key order, or 0 (no key node is
// at index 0: that is where the document's value starts).
std::uint32_t find_member(const Tape& tape, std::span<const std::uint32_t> keys, std::string_view key);

// Whether two keys are the same bytes; short keys are compared in one or
// two loads, without a call.
inline bool same_key(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8 && n <= 16) {
    std::uint64_t p1, p2, q1, q2;
    std::memcpy(&p1, p, 8);
    std::memcpy(&p2, p + n - 8, 8);
    std::memcpy(&q1, q, 8);
    std::memcpy(&q2, q + n - 8, 8);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  if (n >= 4 && n < 8) {
    std::uint32_t p1, p2, q1, q2;
    std::memcpy(&p1, p, 4);
    std::memcpy(&p2, p + n - 4, 4);
    std::memcpy(&q1, q, 4);
    std::memcpy(&q2, q + n - 4, 4);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) return false;
    }
    return true;
  }
  return std::memcmp(p, q, n) == 0;
}

// Key order with a first-byte shortcut: keys of one object rarely share
// their first byte, so most comparisons end before a memcmp call.
inline bool key_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

}  // namespace quorvil::json
