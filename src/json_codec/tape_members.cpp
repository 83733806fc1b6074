#include "json_codec/tape_members.h"

#include <algorithm>

namespace quorvil::json {

std::size_t members_in_text_order(const Tape& tape, std::uint32_t object, Growing<std::uint32_t>& out) {
  const std::uint32_t count = tape.count(object);
  std::uint32_t* at = out.extend(count);
  std::uint32_t key = object + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    at[i] = key;
    key = tape.end(key + 1);
  }
  return count;
}

std::size_t order_members(const Tape& tape, Growing<std::uint32_t>& out, std::size_t count) {
  std::uint32_t* keys = out.data() + (out.size() - count);
  auto less = [&tape](std::uint32_t a, std::uint32_t b) { return key_less(tape.text(a), tape.text(b)); };
  std::size_t i = 1;
  while (i < count && less(keys[i - 1], keys[i])) ++i;
  if (i >= count) return count;  // already in key order, no key twice

  if (count <= 32) {
    // Insertion sort is stable and needs no buffer; records are small.
    for (; i < count; ++i) {
      const std::uint32_t key = keys[i];
      std::size_t j = i;
      for (; j > 0 && less(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
  } else {
    std::stable_sort(keys, keys + count, less);
  }
  // Within a run of equal keys the stable sort kept text order: the last wins.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 1 < count && tape.text(keys[k + 1]) == tape.text(keys[k])) continue;
    keys[kept++] = keys[k];
  }
  out.truncate(out.size() - count + kept);
  return kept;
}

std::uint32_t find_member(const Tape& tape, std::span<const std::uint32_t> keys, std::string_view key) {
  auto it = std::lower_bound(keys.begin(), keys.end(), key, [&tape](std::uint32_t k, std::string_view name) {
    return key_less(tape.text(k), name);
  });
  return it != keys.end() && tape.text(*it) == key ? *it : 0;
}

}  // namespace quorvil::json
