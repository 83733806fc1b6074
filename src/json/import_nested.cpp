#include "json/import_nested.h"

#include <span>

#include "json/tape_members.h"
#include "json/tape_writer.h"

namespace quorvil::json {

namespace {

using ast::TypeKind;

TypeKind scalar_kind(const Tape& tape, std::uint32_t value) {
  switch (tape.kind(value)) {
    case NodeKind::Int:
      return TypeKind::Int;
    case NodeKind::Float:
    case NodeKind::FloatText:
      return TypeKind::Float;
    default:
      return TypeKind::Str;
  }
}

void push_id(CellStack& cells, std::int64_t id) {
  char buf[24];
  cells.push({buf, static_cast<std::size_t>(write_id(buf, id) - buf)});
}

}  // namespace

std::int64_t extract_nested_record(ImportRegistry& registry, ImportRegistry::Label& label, const Tape& tape,
                                   std::uint32_t object, const ParentLink* parent, int depth) {
  const std::int64_t id = ImportRegistry::allocate_id(label);
  if (registry.exhausted()) return id;
  char own_id[24];
  const std::string_view own{own_id, static_cast<std::size_t>(write_id(own_id, id) - own_id)};
  const bool nest = depth < kMaxExtractDepth;

  // The record's fields and cells go on the registry's stacks; records
  // extracted while this one is built push theirs above and take them off
  // again before this one goes on.
  const ScratchMark mark(registry);
  std::vector<FieldSpec>& fields = registry.field_stack();
  CellStack& cells = registry.cells();
  Growing<std::uint32_t>& keys = registry.keys();
  Growing<ImportRegistry::PendingCell>& pending = registry.pending();
  fields.push_back({"ID", TypeKind::Int});
  cells.push(own);
  if (parent != nullptr) {
    fields.push_back({parent->field, TypeKind::Int});
    cells.push(parent->id);
  }

  const std::size_t count = sorted_members(tape, object, keys);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t key = keys[mark.keys() + i];
    const std::string_view name = tape.text(key);
    const std::uint32_t value = key + 1;
    if (name == "ID") continue;
    TypeKind kind = TypeKind::Str;
    if (nest && tape.is_object(value)) {
      // The nested record (and all inside it) is complete before the next
      // member is looked at, so its label comes before this one in the output.
      // The cell is the ID that call returns: the record's own, even when
      // records of the same label were made inside it.
      auto& child = registry.at(name);
      push_id(cells, extract_nested_record(registry, child, tape, value, nullptr, depth + 1));
      kind = TypeKind::Reference;
    } else if (nest && tape.is_object_array(value)) {
      auto& child = registry.at(name);
      const std::int64_t next = ImportRegistry::peek_id(child);
      pending.push_back({cells.size() - mark.cells(), key, static_cast<std::uint32_t>(i), &child, next});
      push_id(cells, next);
      kind = TypeKind::Reference;
    } else {
      kind = scalar_kind(tape, value);
      append_cell_text(cells.open(), tape, value, keys);
      cells.close();
    }
    fields.push_back({name, kind});
  }

  Growing<std::uint32_t>& where = registry.where();
  const bool in_order = registry.place(label, std::span(fields).subspan(mark.fields()), where);
  const std::size_t row_cells = cells.size() - mark.cells();
  const std::size_t arrays = pending.size() - mark.pending();
  std::size_t* offsets = nullptr;
  if (arrays != 0) {
    registry.offsets().clear();
    offsets = registry.offsets().extend(row_cells);
  }
  registry.add_row(label, cells, mark.cells(), row_cells, in_order ? nullptr : where.data() + mark.where(),
                   offsets);
  if (registry.exhausted()) return id;
  for (std::size_t p = mark.pending(); p < pending.size(); ++p) pending[p].cell = offsets[pending[p].cell];

  // Arrays of objects last: their labels follow this one, and each element
  // links back to this record.
  const ParentLink link{label.name, ImportRegistry::link_field(label), own};
  for (std::size_t p = mark.pending(); p < mark.pending() + arrays; ++p) {
    const ImportRegistry::PendingCell cell = pending[p];
    const std::uint32_t array = cell.member + 1;
    const std::uint32_t elements = tape.count(array);
    std::uint32_t element = array + 1;
    bool first = true;
    for (std::uint32_t e = 0; e < elements; ++e, element = tape.end(element)) {
      if (registry.exhausted()) return id;
      if (!tape.is_object(element)) continue;
      const std::int64_t child_id = extract_nested_record(registry, *cell.label, tape, element, &link, depth + 1);
      if (first && child_id != cell.expected) {
        char buf[24];
        registry.correct(label, cell.cell, static_cast<std::size_t>(write_id(buf, cell.expected) - buf), child_id);
      }
      first = false;
    }
  }
  return id;
}

}  // namespace quorvil::json
