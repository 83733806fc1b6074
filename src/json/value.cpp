/*
 * Compares value trees and keeps objects as vectors sorted by key bytes, so lookup and insertion
 * can use binary search. Both searches rely on that order: an object still in text order must go
 * through the last-wins sort first.
 */
#include "json/value.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvil::json {

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  // Kinds already match here, so UInt 1 and Int 1 have compared unequal; by bits, a NaN equals an
  // identical NaN.
  if (a.kind() == Kind::Float) {
    return std::bit_cast<std::uint64_t>(a.as_float()) == std::bit_cast<std::uint64_t>(b.as_float());
  }
  // Arrays and objects come back to this operator for their elements, so nested floats compare by
  // bits too.
  return a.data == b.data;
}

namespace {
bool key_less(const Member& m, std::string_view key) { return std::string_view(m.key) < key; }
}  // namespace

const Value* find(const Object& object, std::string_view key) {
  auto it = std::lower_bound(object.begin(), object.end(), key, key_less);
  if (it == object.end() || it->key != key) return nullptr;
  // Points into the vector: a later insertion or erasure can leave it dangling.
  return &it->value;
}

void set(Object& object, std::string key, Value value) {
  auto it = std::lower_bound(object.begin(), object.end(), std::string_view(key), key_less);
  if (it != object.end() && it->key == key) {
    it->value = std::move(value);
    return;
  }
  object.insert(it, Member{std::move(key), std::move(value)});
}

void sort_last_wins(Object& object) {
  if (object.size() < 2) return;
  std::stable_sort(object.begin(), object.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  // Within a run of equal keys the stable sort kept text order, so the last
  // member of each run is the one that wins.
  auto out = object.begin();
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto next = it + 1;
    // With a:1, a:2, b:3 this skips a:1, then a:2 and b:3 move into the first two slots.
    if (next != object.end() && next->key == it->key) continue;
    // Until a repeat is dropped both iterators coincide, and a self-move could lose the member's
    // contents.
    if (out != it) *out = std::move(*it);
    ++out;
  }
  object.erase(out, object.end());
}

}  // namespace quorvil::json
