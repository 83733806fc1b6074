#include "oracle/tree_import_nested.h"

#include <span>
#include <utility>
#include <vector>

#include "oracle/tree_import_cell.h"

namespace quorvil::json::oracle {

namespace {

using ast::TypeKind;

// A reference cell to the first record made from an array of objects. The
// arrays are extracted after the row is stored, so the ID written first is the
// one the label would hand out next; when records of that label are made in
// between (a label nested inside itself), the cell is corrected afterwards.
struct ArrayCell {
  std::size_t cell;
  const Member* member;
  ImportRegistry::Label* label;
  std::int64_t expected;
};

}  // namespace

std::int64_t extract_nested_record(ImportRegistry& registry, ImportRegistry::Label& label,
                                   const Object& object, const ParentLink* parent, int depth) {
  const std::int64_t id = ImportRegistry::allocate_id(label);
  if (registry.exhausted()) return id;
  std::string own_id = id_text(id);
  const bool nest = depth < kMaxExtractDepth;

  // The record's fields go on the registry's stack; records extracted while
  // this one is built push theirs above and take them off again.
  std::vector<FieldSpec>& fields = registry.field_stack();
  const std::size_t base = fields.size();
  ast::Record row;
  row.reserve(object.size() + 2);
  fields.push_back({"ID", TypeKind::Int});
  row.push_back(own_id);
  std::string link_field;
  if (parent != nullptr) {
    link_field.reserve(parent->label.size() + 4);
    link_field.append("@").append(parent->label).append(".ID");
    fields.push_back({link_field, TypeKind::Int});
    row.emplace_back(parent->id);
  }

  std::vector<ArrayCell> arrays;
  for (const Member& member : object) {
    const std::string& key = member.key;
    const Value& value = member.value;
    if (key == "ID") continue;
    TypeKind kind = TypeKind::Str;
    const bool from_null = value.kind() == Kind::Null;
    if (nest && value.is_object()) {
      // The nested record (and all inside it) is complete before the next
      // member is looked at, so its label comes before this one in the output.
      // The cell is the ID that call returns: the record's own, even when
      // records of the same label were made inside it.
      auto& child = registry.at(key);
      row.push_back(
          id_text(extract_nested_record(registry, child, value.as_object(), nullptr, depth + 1)));
      kind = TypeKind::Reference;
    } else if (nest && is_object_array(value)) {
      auto& child = registry.at(key);
      std::int64_t next = ImportRegistry::peek_id(child);
      arrays.push_back({row.size(), &member, &child, next});
      row.push_back(id_text(next));
      kind = TypeKind::Reference;
    } else {
      switch (value.kind()) {
        case Kind::UInt:
        case Kind::Int:
          kind = TypeKind::Int;
          break;
        case Kind::Float:
          kind = TypeKind::Float;
          break;
        default:
          break;
      }
      row.push_back(cell_text(value));
    }
    fields.push_back({registry.field_name(key), kind, from_null});
  }

  std::vector<std::uint32_t> where;
  registry.place(label, std::span(fields).subspan(base), where);
  fields.resize(base);
  const std::size_t row_index = label.rows.size();
  registry.add_row(label, std::move(row), where);

  // Arrays of objects last: their labels follow this one, and each element
  // links back to this record.
  const ParentLink link{label.name, own_id};
  for (const ArrayCell& array : arrays) {
    bool first = true;
    for (const Value& element : array.member->value.as_array()) {
      if (registry.exhausted()) return id;
      if (!element.is_object()) continue;
      std::int64_t child_id =
          extract_nested_record(registry, *array.label, element.as_object(), &link, depth + 1);
      if (first && child_id != array.expected) {
        const std::size_t cell = where.empty() ? array.cell : where[array.cell];
        label.rows[row_index][cell] = id_text(child_id);
      }
      first = false;
    }
  }
  return id;
}

std::string extract_nested_data(std::string_view label, const Object& object,
                                ImportRegistry& registry, const ParentLink* parent, int depth) {
  return id_text(extract_nested_record(registry, registry.at(label), object, parent, depth));
}

}  // namespace quorvil::json::oracle
