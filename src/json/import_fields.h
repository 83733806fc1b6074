#pragma once
// The fields of an array of objects (a record group, a result's data),
// collected over all its object elements before any row is built, and how
// one element's members meet them. Real lists often leave members out or
// start them with null: fields taken from the first element alone would
// drop whatever only later elements carry, and type a member by a null.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/growing.h"
#include "core/keyed_hash.h"
#include "json_codec/tape.h"

namespace quorvil::json {

struct CollectedField {
  std::uint32_t key;   // the key node first met: its text is the name
  ast::TypeKind kind;  // that of the first value met that is not null
  bool from_null;      // every value met is null: `kind` is what null gives
};

// The first object element's members in key order, then each member first
// met in a later element (elements in array order, members in key order).
// Work is linear in the members: an element with the keys of the one before
// it is passed over once no field waits for a value that is not null, and
// is marked, for the element shape below.
class ArrayFields {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // `skip_id`: the member "ID" makes no field. `keys` is scratch space,
  // left as found.
  ArrayFields(const Tape& tape, std::uint32_t array, bool skip_id, Growing<std::uint32_t>& keys);

  std::size_t size() const { return fields_.size(); }
  const CollectedField& field(std::size_t i) const { return fields_[i]; }
  std::string_view name(std::size_t i) const { return tape_.text(fields_[i].key); }
  // How many elements are objects.
  std::size_t objects() const { return objects_; }
  // Whether the object element of that ordinal (counting objects only)
  // has the keys of the object element before it, in the same order.
  bool repeats(std::size_t object) const { return repeats_[object]; }
  // The field of that name, or kNone.
  std::uint32_t find(std::string_view name) const;

  // What it holds per field: the field and its slots in the index (at most
  // three: the index grows to twice its size when three quarters full).
  static constexpr std::size_t kBytesPerField = sizeof(CollectedField) + 3 * 8;

 private:
  void add(std::uint32_t key);
  // The slot of `name` in the index, or the empty slot where it would go.
  std::size_t slot_of(std::string_view name, std::uint64_t hash) const;
  void grow_index();

  // The fields by name: an open table (linear probing) keyed by the
  // process's secret, since the names come from the document. A slot holds
  // 32 bits of the name's hash and the field's index + 1 (0: empty).
  struct Slot {
    std::uint32_t tag;
    std::uint32_t field;
  };
  const Tape& tape_;
  Growing<CollectedField> fields_;
  std::vector<bool> repeats_;
  std::vector<Slot> index_;
  hashing::TextHash hash_;
  std::size_t objects_ = 0;
  std::size_t from_null_ = 0;
  bool skip_id_;
};

// How the members of an element meet a row's fields: `leading` named
// fields (looked up by name: "ID", a parent link), then the collected
// fields. The elements of an array mostly carry the same keys in the same
// order: the sort and the matching are done for the first element of such
// a run and reused for the others, which the collection of the fields has
// already compared.
class ElementShape {
 public:
  static constexpr std::uint32_t kNone = ArrayFields::kNone;

  // Lays out the element whose key nodes in text order are `keys`. Called
  // for each object element of the array `fields` were collected over, in
  // order: an element that repeats the keys of the one before it keeps the
  // layout as it is.
  void match(const Tape& tape, std::span<const std::uint32_t> keys, std::span<const std::string_view> leading,
             const ArrayFields& fields);

  // How many members the element has once repeated keys are dropped, and
  // the text-order place of its j-th member in key order.
  std::size_t count() const { return key_order_.size(); }
  std::uint32_t key_order(std::size_t j) const { return key_order_[j]; }
  // The text-order place of the member "ID", or kNone.
  std::uint32_t id_ordinal() const { return id_ordinal_; }
  // The text-order place of field i's member (leading fields first), or
  // kNone; its place in key order.
  std::uint32_t field_ordinal(std::size_t i) const { return field_ordinal_[i]; }
  std::uint32_t field_order(std::size_t i) const { return field_order_[i]; }

 private:
  std::size_t matched_ = 0;
  Growing<std::uint32_t> sorted_;
  std::vector<std::uint32_t> key_order_;
  std::vector<std::uint32_t> field_ordinal_;
  std::vector<std::uint32_t> field_order_;
  std::uint32_t id_ordinal_ = kNone;
};

}  // namespace quorvil::json
