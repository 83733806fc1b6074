#include "oracle/tree_import_group.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oracle/tree_import_cell.h"
#include "oracle/tree_import_nested.h"
#include "serializer/cells.h"

namespace quorvil::json::oracle {

namespace {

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

TypeKind scalar_type(const Value& value) {
  if (value.is_integer()) return TypeKind::Int;
  if (value.kind() == Kind::Float) return TypeKind::Float;
  return TypeKind::Str;
}

TypeKind inferred_kind(const Value& value) {
  if (value.is_object() || is_object_array(value)) return TypeKind::Reference;
  return scalar_type(value);
}

// Makes the group's parent record from the root's scalar members other than
// the group key; returns its ID text, or nothing when there are no such members.
std::optional<std::string> make_parent_record(std::string_view parent_label,
                                              std::string_view group_key,
                                              const RootScalars& scalars,
                                              ImportRegistry& registry) {
  // The group key is among the scalars only when its value is a string that
  // holds a JSON object; it is then left out of the envelope.
  auto skip = std::lower_bound(scalars.members.begin(), scalars.members.end(), group_key,
                               [](const Member* m, std::string_view k) { return key_less(m->key, k); });
  const bool has_skip = skip != scalars.members.end() && (*skip)->key == group_key;
  const std::size_t skipped = has_skip ? static_cast<std::size_t>(skip - scalars.members.begin())
                                       : scalars.members.size();
  const std::size_t envelope = scalars.members.size() - (has_skip ? 1 : 0);
  if (envelope == 0) return std::nullopt;

  // Each parent record copies the whole envelope: ask for the room first.
  std::size_t cost = scalars.cost + 24;
  if (has_skip) cost -= serializer::cell_size(scalars.cells[skipped], false) + 1;
  if (!registry.affordable(cost)) return std::nullopt;

  std::vector<FieldSpec>& fields = registry.field_stack();
  const std::size_t base = fields.size();
  fields.push_back({"ID", TypeKind::Int});
  auto& parent = registry.at(parent_label);
  std::string id = id_text(ImportRegistry::allocate_id(parent));
  ast::Record row;
  row.reserve(envelope + 1);
  row.push_back(id);
  for (std::size_t i = 0; i < scalars.members.size(); ++i) {
    if (i == skipped) continue;
    const Value& value = scalars.members[i]->value;
    fields.push_back({registry.field_name(scalars.members[i]->key), scalar_type(value), value.is_null()});
    row.push_back(scalars.cells[i]);
  }
  std::vector<std::uint32_t> where;
  registry.place(parent, std::span(fields).subspan(base), where);
  fields.resize(base);
  registry.add_row(parent, std::move(row), where);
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

RootScalars::RootScalars(const Object& root) {
  for (const Member& member : root) {
    if (member.value.is_array() || member.value.is_object()) continue;
    members.push_back(&member);
    cells.push_back(cell_text(member.value));
    cost += serializer::cell_size(cells.back(), false) + 1;
  }
}

void import_record_group(std::string_view label, const Array& elements, std::string_view group_key,
                         const RootScalars& scalars, ImportRegistry& registry) {
  std::string parent_label;
  parent_label.reserve(group_key.size() + 7);
  parent_label.append(group_key).append("_parent");
  std::optional<std::string> parent_id =
      make_parent_record(parent_label, group_key, scalars, registry);
  if (registry.exhausted()) return;
  std::string parent_field;
  if (parent_id) parent_field.append("@").append(registry.at(parent_label).name).append(".ID");

  // The group's fields come from all its object elements: the first one's
  // members, then those that later ones add, each typed by its first value
  // that is not null. Every row carries them, placed under the label's
  // schema (which they extend when needed).
  std::vector<GroupField> group;
  std::vector<FieldSpec> specs;
  group.push_back({"ID", Fallback::Id});
  specs.push_back({"ID", TypeKind::Int});
  if (parent_id) {
    group.push_back({parent_field, Fallback::Parent});
    specs.push_back({parent_field, TypeKind::Int});
  }
  std::unordered_map<std::string_view, std::size_t> spec_of;
  for (const Value& element : elements) {
    if (!element.is_object()) continue;
    for (const Member& member : element.as_object()) {
      if (member.key == "ID") continue;
      const bool from_null = member.value.is_null();
      auto [it, added] = spec_of.emplace(member.key, specs.size());
      if (added) {
        group.push_back({member.key, Fallback::Empty});
        specs.push_back({registry.field_name(member.key), inferred_kind(member.value), from_null});
      } else if (specs[it->second].from_null && !from_null) {
        specs[it->second].kind = inferred_kind(member.value);
        specs[it->second].from_null = false;
      }
    }
  }
  auto& own = registry.at(label);
  std::vector<std::uint32_t> where;
  registry.place(own, specs, where);

  own.rows.reserve(own.rows.size() + elements.size());
  std::vector<ArrayCell> arrays;
  for (const Value& element : elements) {
    if (registry.exhausted()) return;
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
    for (std::size_t i = 0; i < group.size(); ++i) {
      GroupField& field = group[i];
      const Member* member = find_member(object, field.name);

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
        arrays.push_back({where.empty() ? row.size() : where[row.size()], member, next});
        row.push_back(id_text(next));
      } else {
        row.push_back(cell_text(value));
      }
    }
    const std::size_t row_index = own.rows.size();
    registry.add_row(own, std::move(row), where);

    // Every array of objects in the element, group field or not, becomes
    // child records pointing back to this one. The cells to correct are
    // visited in member order, beside the walk over the members.
    std::sort(arrays.begin(), arrays.end(),
              [](const ArrayCell& a, const ArrayCell& b) { return a.member < b.member; });
    auto pending = arrays.begin();
    const ParentLink link{own.name, own_id};
    for (const Member& member : object) {
      if (!is_object_array(member.value)) continue;
      while (pending != arrays.end() && pending->member < &member) ++pending;
      auto& child = registry.at(member.key);
      bool first = true;
      for (const Value& item : member.value.as_array()) {
        if (registry.exhausted()) return;
        if (!item.is_object()) continue;
        std::int64_t child_id = extract_nested_record(registry, child, item.as_object(), &link, 1);
        if (first) {
          for (auto cell = pending; cell != arrays.end() && cell->member == &member; ++cell) {
            if (cell->expected != child_id) own.rows[row_index][cell->cell] = id_text(child_id);
          }
        }
        first = false;
      }
    }
  }
}

}  // namespace quorvil::json::oracle
