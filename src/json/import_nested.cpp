#include "json/import_nested.h"

#include <utility>
#include <vector>

#include "json/import_cell.h"

namespace quorvil::json {

namespace {

using ast::DslType;
using ast::SchemaField;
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
  std::string own_id = id_text(id);
  const bool nest = depth < kMaxExtractDepth;

  // A label keeps the schema of its first record, so later records skip
  // building field lists that would be dropped anyway. A nested record of the
  // same label can still register first; register_schema sorts that out.
  const bool build_fields = !label.has_schema;
  std::vector<SchemaField> fields;
  ast::Record row;
  row.reserve(object.size() + 2);
  if (build_fields) {
    fields.reserve(object.size() + 2);
    fields.push_back({"ID", DslType::of(TypeKind::Int)});
  }
  row.push_back(own_id);
  if (parent != nullptr) {
    if (build_fields) {
      std::string name;
      name.reserve(parent->label.size() + 4);
      name.append("@").append(parent->label).append(".ID");
      fields.push_back({std::move(name), DslType::of(TypeKind::Int)});
    }
    row.emplace_back(parent->id);
  }

  std::vector<ArrayCell> arrays;
  for (const Member& member : object) {
    const std::string& key = member.key;
    const Value& value = member.value;
    if (key == "ID") continue;
    TypeKind kind = TypeKind::Str;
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
    if (build_fields) {
      fields.push_back(
          {key, kind == TypeKind::Reference ? DslType::reference(key, "ID") : DslType::of(kind)});
    }
  }

  if (build_fields) registry.register_schema(label, std::move(fields));
  const std::size_t row_index = label.rows.size();
  ImportRegistry::add_row(label, std::move(row));

  // Arrays of objects last: their labels follow this one, and each element
  // links back to this record.
  const ParentLink link{label.name, own_id};
  for (const ArrayCell& array : arrays) {
    bool first = true;
    for (const Value& element : array.member->value.as_array()) {
      if (!element.is_object()) continue;
      std::int64_t child_id =
          extract_nested_record(registry, *array.label, element.as_object(), &link, depth + 1);
      if (first && child_id != array.expected) {
        label.rows[row_index][array.cell] = id_text(child_id);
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

}  // namespace quorvil::json
