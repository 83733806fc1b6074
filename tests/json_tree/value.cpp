#include "json_tree/value.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorvil::json {

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == Kind::Float) {
    return std::bit_cast<std::uint64_t>(a.as_float()) == std::bit_cast<std::uint64_t>(b.as_float());
  }
  return a.data == b.data;
}

namespace {
bool key_less(const Member& m, std::string_view key) { return std::string_view(m.key) < key; }
}  // namespace

const Value* find(const Object& object, std::string_view key) {
  auto it = std::lower_bound(object.begin(), object.end(), key, key_less);
  if (it == object.end() || it->key != key) return nullptr;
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
  auto key_order = [](const Member& a, const Member& b) { return a.key < b.key; };
  // Most objects are written with distinct keys, often already in order.
  bool strictly_ascending = true;
  for (std::size_t i = 1; i < object.size() && strictly_ascending; ++i) {
    strictly_ascending = object[i - 1].key < object[i].key;
  }
  if (strictly_ascending) return;
  if (object.size() <= 16) {
    // Stable insertion sort: no temporary buffer for the common small object.
    for (std::size_t i = 1; i < object.size(); ++i) {
      Member m = std::move(object[i]);
      std::size_t j = i;
      for (; j > 0 && key_order(m, object[j - 1]); --j) object[j] = std::move(object[j - 1]);
      object[j] = std::move(m);
    }
  } else {
    std::stable_sort(object.begin(), object.end(), key_order);
  }
  // Within a run of equal keys the stable sort kept text order, so the last
  // member of each run is the one that wins.
  auto out = object.begin();
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto next = it + 1;
    if (next != object.end() && next->key == it->key) continue;
    if (out != it) *out = std::move(*it);
    ++out;
  }
  object.erase(out, object.end());
}

}  // namespace quorvil::json
