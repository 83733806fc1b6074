/*
 * Collects the fields of an array's objects and finds where an element holds each one. ArrayFields
 * walks the array once, adds new names through a hash index and notes which objects repeat the key
 * sequence of the object before. ElementShape then takes the same objects in the same order and,
 * for a repeat, keeps the tables it built earlier.
 */
#include "json/import_fields.h"

#include <algorithm>

#include "json/import_cells.h"
#include "json_codec/tape_members.h"

namespace quorvil::json {

namespace {

// Whether two objects name the same keys in the same order: both are
// walked on the tape, without collecting their keys.
bool same_key_texts(const Tape& tape, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t count = tape.count(a);
  if (count != tape.count(b)) return false;
  std::uint32_t key_a = a + 1;
  std::uint32_t key_b = b + 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!same_key(tape.text(key_a), tape.text(key_b))) return false;
    // The value follows its key, so the end of the value, nested nodes included, is the next key.
    key_a = tape.end(key_a + 1);
    key_b = tape.end(key_b + 1);
  }
  return true;
}

}  // namespace

ArrayFields::ArrayFields(const Tape& tape, std::uint32_t array, bool skip_id, Growing<std::uint32_t>& keys)
    : tape_(tape), skip_id_(skip_id) {
  const std::size_t base = keys.size();
  std::uint32_t previous = 0;  // the object element before, once there is one
  const std::uint32_t elements = tape.count(array);
  std::uint32_t element = array + 1;
  for (std::uint32_t e = 0; e < elements; ++e, element = tape.end(element)) {
    if (!tape.is_object(element)) continue;
    ++objects_;
    const bool repeats = previous != 0 && same_key_texts(tape, element, previous);
    previous = element;
    // One entry per object; elements of other kinds get none, so positions here count objects, not
    // array elements.
    repeats_.push_back(repeats);
    // A repeat brings no new name, but while some field has only been null its value may still
    // settle that field's kind.
    if (repeats && from_null_ == 0) continue;
    const std::size_t kept = order_members(tape, keys, members_in_text_order(tape, element, keys));
    for (std::size_t j = 0; j < kept; ++j) add(keys[base + j]);
    keys.truncate(base);
  }
}

// Gives the slot holding `name`, or the free slot where it belongs. The index must not be empty,
// and its size must be a power of two for the mask; the free slots left by add() end the probing.
// Slots store the field number plus one, so 0 means free.
std::size_t ArrayFields::slot_of(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = index_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  std::size_t i = hash & mask;
  for (; index_[i].field != 0; i = (i + 1) & mask) {
    if (index_[i].tag == tag && tape_.text(fields_[index_[i].field - 1].key) == name) break;
  }
  return i;
}

std::uint32_t ArrayFields::find(std::string_view name) const {
  if (index_.empty()) return kNone;
  const Slot& slot = index_[slot_of(name, hash_(name))];
  return slot.field != 0 ? slot.field - 1 : kNone;
}

void ArrayFields::grow_index() {
  // The old index is freed first: the fields give every name again.
  const std::size_t size = index_.empty() ? 16 : index_.size() * 2;
  index_ = std::vector<Slot>();
  index_.assign(size, Slot{0, 0});
  for (std::uint32_t f = 0; f < fields_.size(); ++f) {
    const std::string_view name = tape_.text(fields_[f].key);
    const std::uint64_t hash = hash_(name);
    index_[slot_of(name, hash)] = {static_cast<std::uint32_t>(hash >> 32), f + 1};
  }
}

void ArrayFields::add(std::uint32_t key) {
  const Tape& tape = tape_;
  const std::string_view name = tape.text(key);
  if (skip_id_ && name == "ID") return;
  const std::uint32_t value = key + 1;
  const bool from_null = tape.kind(value) == NodeKind::Null;
  if (index_.empty()) grow_index();
  const std::uint64_t hash = hash_(name);
  const std::size_t at = slot_of(name, hash);
  if (index_[at].field == 0) {
    fields_.push_back({key, inferred_kind(tape, value), from_null});
    if (from_null) ++from_null_;
    // At 16 slots the 13th field (52 > 48) doubles the index. Growing re-enters every field, this
    // one included; `at` would be stale by then.
    if (4 * fields_.size() > 3 * index_.size()) {
      grow_index();
    } else {
      index_[at] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(fields_.size())};
    }
    return;
  }
  CollectedField& field = fields_[index_[at].field - 1];
  // The first value that is not null decides the kind: for null, 1, "x" the field starts as Str,
  // turns Int and stays Int.
  if (field.from_null && !from_null) {
    field.kind = inferred_kind(tape, value);
    field.from_null = false;
    --from_null_;
  }
}

// Must be called once per object element in array order, since matched_ picks the repeat entry.
// `keys` holds the element's key nodes in ascending order.
void ElementShape::match(const Tape& tape, std::span<const std::uint32_t> keys,
                         std::span<const std::string_view> leading, const ArrayFields& fields) {
  // The tables hold positions among the keys, not node numbers, so they fit the next element with
  // the same key sequence.
  if (fields.repeats(matched_++)) return;

  sorted_.clear();
  sorted_.append(keys.data(), keys.size());
  const std::size_t count = order_members(tape, sorted_, keys.size());
  const std::span<const std::uint32_t> sorted(sorted_.data(), count);
  // Key nodes grow in text order: a key's place there is found by search.
  auto ordinal = [&](std::uint32_t key) {
    return static_cast<std::uint32_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
  };
  key_order_.resize(count);
  // With keys at nodes 5, 7, 12 sorted by name as 12, 5, 7, this gives 2, 0, 1.
  for (std::size_t j = 0; j < count; ++j) key_order_[j] = ordinal(sorted[j]);
  const std::uint32_t id_key = find_member(tape, sorted, "ID");
  id_ordinal_ = id_key != 0 ? ordinal(id_key) : kNone;

  const std::size_t width = leading.size() + fields.size();
  field_ordinal_.assign(width, kNone);
  // 0 is also a real position, so only kNone in field_ordinal_ tells that a field is missing.
  field_order_.assign(width, 0);
  for (std::size_t i = 0; i < leading.size(); ++i) {
    const std::uint32_t key = find_member(tape, sorted, leading[i]);
    if (key == 0) continue;
    field_ordinal_[i] = ordinal(key);
    field_order_[i] = static_cast<std::uint32_t>(std::find(sorted.begin(), sorted.end(), key) - sorted.begin());
  }
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint32_t i = fields.find(tape.text(sorted[j]));
    // A name left out of the fields, such as a skipped "ID", has no column here.
    if (i == kNone) continue;
    field_ordinal_[leading.size() + i] = ordinal(sorted[j]);
    field_order_[leading.size() + i] = static_cast<std::uint32_t>(j);
  }
}

}  // namespace quorvil::json
