#include "json/import_group.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/import_cell.h"
#include "json/import_nested.h"

namespace quorvil::json {

namespace {

using ast::DslType;
using ast::SchemaField;
using ast::TypeKind;

// Key order with a first-byte shortcut: keys of one object rarely share
// their first byte, so most comparisons end before a memcmp call.
bool key_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

const Member* find_member(const Object& object, std::string_view key) {
  auto it =
      std::lower_bound(object.begin(), object.end(), key,
                       [](const Member& m, std::string_view k) { return key_less(m.key, k); });
  return it != object.end() && it->key == key ? &*it : nullptr;
}

bool is_scalar(const Value& value) { return !value.is_array() && !value.is_object(); }

TypeKind scalar_type(const Value& value) {
  if (value.is_integer()) return TypeKind::Int;
  if (value.kind() == Kind::Float) return TypeKind::Float;
  return TypeKind::Str;
}

// Makes the group's parent record from the root's scalar members other than
// the group key; returns its ID text, or nothing when there are no such members.
std::optional<std::string> make_parent_record(std::string_view parent_label,
                                              std::string_view group_key, const Object& root,
                                              ImportRegistry& registry) {
  std::vector<const Member*> envelope;
  for (const Member& member : root) {
    if (member.key != group_key && is_scalar(member.value)) envelope.push_back(&member);
  }
  if (envelope.empty()) return std::nullopt;

  auto& parent = registry.at(parent_label);
  if (!parent.has_schema) {
    std::vector<SchemaField> fields;
    fields.reserve(envelope.size() + 1);
    fields.push_back({"ID", DslType::of(TypeKind::Int)});
    for (const Member* member : envelope) {
      fields.push_back({member->key, DslType::of(scalar_type(member->value))});
    }
    registry.register_schema(parent, std::move(fields));
  }
  std::string id = id_text(ImportRegistry::allocate_id(parent));
  ast::Record row;
  row.reserve(envelope.size() + 1);
  row.push_back(id);
  for (const Member* member : envelope) row.push_back(cell_text(member->value));
  ImportRegistry::add_row(parent, std::move(row));
  return id;
}

// What fills a group field when an element lacks the member of that name.
enum class Fallback : unsigned char { Id, Parent, Empty };

struct GroupField {
  std::string_view name;
  Fallback fallback;
  ImportRegistry::Label* label = nullptr;  // the field's label, once a nested value needs it
};

// A reference cell to the first record of an array of objects; corrected once
// the array has been extracted if records of its label were made in between.
struct ArrayCell {
  std::size_t cell;
  const Member* member;
  std::int64_t expected;
};

}  // namespace

void import_record_group(std::string_view label, const Array& elements, std::string_view group_key,
                         const Object& root, ImportRegistry& registry) {
  std::string parent_label;
  parent_label.reserve(group_key.size() + 7);
  parent_label.append(group_key).append("_parent");
  std::optional<std::string> parent_id =
      make_parent_record(parent_label, group_key, root, registry);
  std::string parent_field;
  if (parent_id) parent_field.append("@").append(parent_label).append(".ID");

  // The group's fields come from its first element alone; every row follows
  // them, even when the label already has a schema from elsewhere.
  const Object& sample = elements.front().as_object();
  std::vector<GroupField> group;
  group.reserve(sample.size() + 2);
  group.push_back({"ID", Fallback::Id});
  if (parent_id) group.push_back({parent_field, Fallback::Parent});
  const std::size_t first_member_field = group.size();
  for (const Member& member : sample) {
    if (member.key != "ID") group.push_back({member.key, Fallback::Empty});
  }

  auto& own = registry.at(label);
  if (!own.has_schema) {
    std::vector<SchemaField> fields;
    fields.reserve(group.size());
    fields.push_back({"ID", DslType::of(TypeKind::Int)});
    if (parent_id) fields.push_back({parent_field, DslType::of(TypeKind::Int)});
    for (const Member& member : sample) {
      if (member.key != "ID")
        fields.push_back({member.key, inferred_type(member.key, member.value)});
    }
    registry.register_schema(own, std::move(fields));
  }

  own.rows.reserve(own.rows.size() + elements.size());
  std::vector<ArrayCell> arrays;
  for (const Value& element : elements) {
    if (!element.is_object()) continue;
    const Object& object = element.as_object();

    // An element's own "ID" is its ID as it stands; the counter only serves
    // elements without one.
    const Member* own_id_member = find_member(object, "ID");
    std::string own_id = own_id_member != nullptr ? cell_text(own_id_member->value)
                                                  : id_text(ImportRegistry::allocate_id(own));

    ast::Record row;
    row.reserve(group.size());
    arrays.clear();
    auto cursor = object.begin();
    for (std::size_t i = 0; i < group.size(); ++i) {
      GroupField& field = group[i];
      const Member* member = nullptr;
      if (i < first_member_field) {
        member = find_member(object, field.name);
      } else {
        // Member fields are in key order, like the element's members, so one
        // forward walk finds them all; elements shaped like the first one
        // match at the cursor straight away.
        if (cursor != object.end() && cursor->key != field.name) {
          while (cursor != object.end() && key_less(cursor->key, field.name)) ++cursor;
        }
        if (cursor != object.end() && cursor->key == field.name) member = &*cursor++;
      }

      if (member == nullptr) {
        switch (field.fallback) {
          case Fallback::Id:
            row.push_back(own_id);
            break;
          case Fallback::Parent:
            row.push_back(*parent_id);
            break;
          case Fallback::Empty:
            row.emplace_back();
            break;
        }
        continue;
      }
      const Value& value = member->value;
      if (value.is_object()) {
        if (field.label == nullptr) field.label = &registry.at(field.name);
        row.push_back(
            id_text(extract_nested_record(registry, *field.label, value.as_object(), nullptr, 1)));
      } else if (is_object_array(value)) {
        if (field.label == nullptr) field.label = &registry.at(field.name);
        std::int64_t next = ImportRegistry::peek_id(*field.label);
        arrays.push_back({row.size(), member, next});
        row.push_back(id_text(next));
      } else {
        row.push_back(cell_text(value));
      }
    }
    const std::size_t row_index = own.rows.size();
    ImportRegistry::add_row(own, std::move(row));

    // Every array of objects in the element, group field or not, becomes
    // child records pointing back to this one.
    const ParentLink link{own.name, own_id};
    for (const Member& member : object) {
      if (!is_object_array(member.value)) continue;
      auto& child = registry.at(member.key);
      bool first = true;
      for (const Value& item : member.value.as_array()) {
        if (!item.is_object()) continue;
        std::int64_t child_id = extract_nested_record(registry, child, item.as_object(), &link, 1);
        if (first) {
          for (const ArrayCell& cell : arrays) {
            if (cell.member == &member && cell.expected != child_id) {
              own.rows[row_index][cell.cell] = id_text(child_id);
            }
          }
        }
        first = false;
      }
    }
  }
}

}  // namespace quorvil::json
