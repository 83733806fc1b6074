#include "json/import_nested.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "json/import_cells.h"
#include "json_codec/tape_members.h"
#include "json_codec/tape_writer.h"

namespace quorvil::json {

namespace {

using ast::TypeKind;

bool same_keys(const ImportRegistry::Label::Shape& shape, const Tape& tape, const std::uint32_t* keys,
               std::size_t count) {
  if (count != shape.key_ends.size()) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view key = tape.text(keys[i]);
    const std::size_t end = shape.key_ends[i];
    if (!same_key(key, std::string_view(shape.keys.data() + start, end - start))) return false;
    start = end;
  }
  return true;
}

// Makes the label's shape anew from the keys at keys[base, base + count) in
// text order; sorts them in scratch space above.
void remember_keys(ImportRegistry::Label::Shape& shape, const Tape& tape, Growing<std::uint32_t>& keys,
                   std::size_t base, std::size_t count) {
  ++shape.version;
  shape.keys.clear();
  shape.key_ends.clear();
  for (std::size_t i = 0; i < count; ++i) {
    shape.keys.append(tape.text(keys[base + i]));
    shape.key_ends.push_back(shape.keys.size());
  }
  const std::size_t sorted_base = keys.size();
  keys.extend(count);
  std::copy(keys.data() + base, keys.data() + base + count, keys.data() + sorted_base);
  const std::size_t kept = order_members(tape, keys, count);
  // Key nodes grow in text order: a key's place there is found by search.
  const std::uint32_t* text_keys = keys.data() + base;
  shape.key_order.resize(kept);
  for (std::size_t j = 0; j < kept; ++j) {
    shape.key_order[j] = static_cast<std::uint32_t>(
        std::lower_bound(text_keys, text_keys + count, keys[sorted_base + j]) - text_keys);
  }
  keys.truncate(sorted_base);
  shape.labels.assign(kept, nullptr);
  shape.placed = false;
}

ImportRegistry::Label& member_label(ImportRegistry& registry, ImportRegistry::Label::Shape& shape,
                                    std::size_t j, std::string_view name) {
  if (shape.labels[j] == nullptr) shape.labels[j] = &registry.at(name);
  return *shape.labels[j];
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
  cells.push_view(own);
  if (parent != nullptr) {
    fields.push_back({parent->field, TypeKind::Int});
    cells.push_view(parent->id);
  }

  // The members in key order, sorted anew only when the keys differ from
  // those of the label's last record.
  ImportRegistry::Label::Shape& shape = label.shape;
  const std::size_t text_count = members_in_text_order(tape, object, keys);
  const bool known = shape.version != 0 && same_keys(shape, tape, keys.data() + mark.keys(), text_count);
  if (!known) remember_keys(shape, tape, keys, mark.keys(), text_count);
  const std::uint64_t version = shape.version;
  const std::size_t count = shape.key_order.size();
  {
    std::uint32_t* sorted = keys.extend(count);
    const std::uint32_t* text_keys = keys.data() + mark.keys();
    for (std::size_t j = 0; j < count; ++j) sorted[j] = text_keys[shape.key_order[j]];
  }
  const std::size_t sorted_base = mark.keys() + text_count;

  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t key = keys[sorted_base + i];
    const std::string_view name = tape.text(key);
    const std::uint32_t value = key + 1;
    if (name == "ID") continue;
    TypeKind kind = TypeKind::Str;
    if (nest && (tape.is_object(value) || tape.is_object_array(value))) {
      // Records of this label made inside this one make the shape anew.
      auto& child = shape.version == version ? member_label(registry, shape, i, name) : registry.at(name);
      if (tape.is_object(value)) {
        // The nested record (and all inside it) is complete before the next
        // member is looked at, so its label comes before this one in the
        // output. The cell is the ID that call returns: the record's own,
        // even when records of the same label were made inside it.
        push_id(cells, extract_nested_record(registry, child, tape, value, nullptr, depth + 1));
      } else {
        const std::int64_t next = ImportRegistry::peek_id(child);
        pending.push_back({cells.size() - mark.cells(), key, static_cast<std::uint32_t>(i), &child, next});
        push_id(cells, next);
      }
      kind = TypeKind::Reference;
    } else {
      kind = scalar_kind(tape, value);
      push_cell_text(cells, tape, value, keys);
    }
    fields.push_back({name, kind});
  }

  // The fields are placed as for the label's last record when they are the
  // same names and the schema has not grown since.
  Growing<std::uint32_t>& where = registry.where();
  const std::string_view parent_field = parent != nullptr ? parent->field : std::string_view();
  bool in_order;
  const std::uint32_t* layout;
  if (shape.version == version && shape.placed && shape.width == label.fields.size() &&
      shape.parent_field.data() == parent_field.data() && shape.parent_field.size() == parent_field.size()) {
    in_order = shape.in_order;
    layout = shape.where.data();
  } else {
    in_order = registry.place(label, std::span(fields).subspan(mark.fields()), where);
    layout = where.data() + mark.where();
    if (shape.version == version) {
      shape.placed = true;
      shape.width = label.fields.size();
      shape.parent_field = parent_field;
      shape.in_order = in_order;
      if (!in_order) shape.where.assign(layout, static_cast<const std::uint32_t*>(where.data() + where.size()));
    }
  }
  if (!add_record_row(registry, label, mark, in_order ? nullptr : layout)) return id;
  const std::size_t arrays = pending.size() - mark.pending();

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
