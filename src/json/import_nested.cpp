#include "json/import_nested.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "json/import_cells.h"
#include "json_codec/tape_members.h"
#include "json_codec/tape_text.h"

namespace quorvil::json {

namespace {

using ast::TypeKind;

bool same_keys(const ImportRegistry::Shape& shape, const Tape& tape, const std::uint32_t* keys,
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
void remember_keys(ImportRegistry& registry, ImportRegistry::Shape& shape, const Tape& tape,
                   Growing<std::uint32_t>& keys, std::size_t base, std::size_t count) {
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
  shape.names.resize(kept);
  for (std::size_t j = 0; j < kept; ++j) {
    const std::uint32_t key = keys[sorted_base + j];
    shape.key_order[j] = static_cast<std::uint32_t>(std::lower_bound(text_keys, text_keys + count, key) - text_keys);
    shape.names[j] = registry.field_name(tape.text(key));
  }
  keys.truncate(sorted_base);
  shape.labels.assign(kept, nullptr);
  shape.placed = false;
}

// A label's kept shape counts as held for the most it has held; the shape of
// a label's first record lives for that record alone.
void hold_shape(ImportRegistry& registry, ImportRegistry::Shape& shape) {
  const std::size_t held = shape.keys.size() + shape.key_ends.size() * ImportRegistry::kKeyBytes;
  if (held <= shape.held) return;
  registry.hold(held - shape.held);
  shape.held = held;
}

ImportRegistry::Label& member_label(ImportRegistry& registry, ImportRegistry::Shape& shape,
                                    std::size_t j, std::string_view name) {
  if (shape.labels[j] == nullptr) shape.labels[j] = &registry.at(name);
  return *shape.labels[j];
}

// Pushes a field and a cell for each member in key order (the keys from
// `sorted_base` on the key stack), "ID" left out. An object becomes a nested
// record first; an array of objects gets the ID its first record will have,
// as a pending cell.
void push_member_cells(ImportRegistry& registry, ImportRegistry::Shape& shape, const Tape& tape,
                       std::size_t sorted_base, std::size_t count, const ScratchMark& mark, int depth) {
  Growing<FieldSpec>& fields = registry.field_stack();
  CellStack& cells = registry.cells();
  Growing<std::uint32_t>& keys = registry.keys();
  const std::uint64_t version = shape.version;
  const bool nest = depth < kMaxExtractDepth;
  for (std::size_t i = 0; i < count; ++i) {
    // Past a bound nothing more is made: a wide record would otherwise go
    // on making a label per member.
    if (registry.exhausted()) return;
    const std::uint32_t key = keys[sorted_base + i];
    const std::string_view name = tape.text(key);
    const std::uint32_t value = key + 1;
    if (name == "ID") continue;
    TypeKind kind = TypeKind::Str;
    bool from_null = false;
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
        registry.pending().push_back({cells.size() - mark.cells(), key, static_cast<std::uint32_t>(i)});
        push_id(cells, ImportRegistry::peek_id(child));
      }
      kind = TypeKind::Reference;
    } else {
      kind = scalar_kind(tape, value);
      from_null = tape.kind(value) == NodeKind::Null;
      push_cell_text(cells, tape, value, keys);
    }
    fields.push_back({shape.version == version ? shape.names[i] : registry.field_name(name), kind, from_null});
  }
}

// Where the record's cells go: as for the label's last record when the
// fields are the same names (`version` unchanged) and the schema has not
// grown since; otherwise placed anew, and kept for the next record when the
// shape still holds. Null when in order.
const std::uint32_t* place_record(ImportRegistry& registry, ImportRegistry::Label& label,
                                  ImportRegistry::Shape& shape, std::uint64_t version,
                                  std::string_view parent_field, const ScratchMark& mark) {
  if (shape.version == version && shape.placed && shape.width == registry.width(label) &&
      shape.parent_field.data() == parent_field.data() && shape.parent_field.size() == parent_field.size()) {
    const std::uint32_t* layout = shape.in_order ? nullptr : shape.where.data();
    registry.settle_kinds(label, registry.fields_from(mark.fields()), layout);
    return layout;
  }
  Growing<std::uint32_t>& where = registry.where();
  const bool in_order = registry.place(label, registry.fields_from(mark.fields()), where);
  const std::uint32_t* layout = where.data() + mark.where();
  if (shape.version == version) {
    shape.placed = true;
    shape.width = registry.width(label);
    shape.parent_field = parent_field;
    shape.in_order = in_order;
    if (!in_order) shape.where.assign(layout, static_cast<const std::uint32_t*>(where.data() + where.size()));
  }
  return in_order ? nullptr : layout;
}

// Arrays of objects last: their labels follow this one, and each element
// links back to this record. A pending cell is corrected when its array's
// first record got another ID than it holds.
void extract_pending_arrays(ImportRegistry& registry, ImportRegistry::Label& label, const Tape& tape,
                            const ImportRegistry::Shape& shape, std::uint64_t version, std::string_view own,
                            const ScratchMark& mark, int depth) {
  Growing<ImportRegistry::PendingCell>& pending = registry.pending();
  const std::size_t end = pending.size();
  if (end == mark.pending()) return;
  const ParentLink link{label.name(), registry.link_field(label), own};
  for (std::size_t p = mark.pending(); p < end; ++p) {
    const ImportRegistry::PendingCell cell = pending[p];
    // The label the cells were pushed with, while the shape that found it
    // stands; records of this label made in between may have made it anew.
    ImportRegistry::Label& child = shape.version == version && shape.labels[cell.order] != nullptr
                                       ? *shape.labels[cell.order]
                                       : registry.at(tape.text(cell.member));
    const std::uint32_t array = cell.member + 1;
    const std::uint32_t elements = tape.count(array);
    std::uint32_t element = array + 1;
    bool first = true;
    for (std::uint32_t e = 0; e < elements; ++e, element = tape.end(element)) {
      if (registry.exhausted()) return;
      if (!tape.is_object(element)) continue;
      const std::int64_t child_id = extract_nested_record(registry, child, tape, element, &link, depth + 1);
      if (first) {
        const std::int64_t expected = registry.pending_id(cell);
        if (child_id != expected) {
          char buf[24];
          registry.correct(label, cell.cell, static_cast<std::size_t>(write_id(buf, expected) - buf), child_id);
        }
      }
      first = false;
    }
  }
}

}  // namespace

std::int64_t extract_nested_record(ImportRegistry& registry, ImportRegistry::Label& label, const Tape& tape,
                                   std::uint32_t object, const ParentLink* parent, int depth) {
  // A label keeps a shape of its records from its second record on.
  const bool had_record = ImportRegistry::had_id(label);
  const std::int64_t id = ImportRegistry::allocate_id(label);
  if (registry.exhausted()) return id;
  char own_id[24];
  const std::string_view own{own_id, static_cast<std::size_t>(write_id(own_id, id) - own_id)};

  // The record's fields and cells go on the registry's stacks; records
  // extracted while this one is built push theirs above and take them off
  // again before this one goes on.
  const ScratchMark mark(registry);
  Growing<FieldSpec>& fields = registry.field_stack();
  CellStack& cells = registry.cells();
  Growing<std::uint32_t>& keys = registry.keys();
  fields.push_back({"ID", TypeKind::Int});
  cells.push_view(own, true);
  if (parent != nullptr) {
    fields.push_back({parent->field, TypeKind::Int});
    cells.push_view(parent->id);
  }

  // The members in key order, sorted anew only when the keys differ from
  // those of the label's last record.
  // A label's first record uses a shape of its own, made here; the label
  // keeps one from its second record on.
  ImportRegistry::Shape first_shape;
  ImportRegistry::LabelExtra* extra = registry.extra(label);
  ImportRegistry::Shape* kept = extra != nullptr ? extra->shape.get() : nullptr;
  if (had_record && kept == nullptr) {
    registry.hold(sizeof(ImportRegistry::Shape));
    auto& made = registry.more(label).shape;
    made = std::make_unique<ImportRegistry::Shape>();
    kept = made.get();
  }
  ImportRegistry::Shape& shape = kept != nullptr ? *kept : first_shape;
  const std::size_t text_count = members_in_text_order(tape, object, keys);
  const bool known = shape.version != 0 && same_keys(shape, tape, keys.data() + mark.keys(), text_count);
  if (!known) {
    remember_keys(registry, shape, tape, keys, mark.keys(), text_count);
    if (kept != nullptr) hold_shape(registry, shape);
  }
  const std::uint64_t version = shape.version;
  const std::size_t count = shape.key_order.size();
  {
    std::uint32_t* sorted = keys.extend(count);
    const std::uint32_t* text_keys = keys.data() + mark.keys();
    for (std::size_t j = 0; j < count; ++j) sorted[j] = text_keys[shape.key_order[j]];
  }
  push_member_cells(registry, shape, tape, mark.keys() + text_count, count, mark, depth);
  if (registry.exhausted()) return id;

  const std::string_view parent_field = parent != nullptr ? parent->field : std::string_view();
  if (kept == nullptr) {
    registry.hold_scratch(shape.keys.size() + shape.key_ends.size() * ImportRegistry::kKeyBytes);
  }
  const std::uint32_t* layout = place_record(registry, label, shape, version, parent_field, mark);
  if (!add_record_row(registry, label, mark, layout)) return id;
  if (count >= ImportRegistry::kWideRecord) {
    // The row is written: its fields and cells are done with before the
    // arrays' records are made.
    fields.truncate(mark.fields());
    cells.truncate(mark.cells());
    registry.where().truncate(mark.where());
    registry.trim_scratch();
  }
  extract_pending_arrays(registry, label, tape, shape, version, own, mark, depth);
  return id;
}

}  // namespace quorvil::json
