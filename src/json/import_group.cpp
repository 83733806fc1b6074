#include "json/import_group.h"

#include <algorithm>
#include <span>
#include <string>

#include "json/import_cells.h"
#include "json/import_fields.h"
#include "json/import_nested.h"
#include "json_codec/tape_members.h"
#include "json_codec/tape_text.h"
#include "serializer/cells.h"

namespace quorvil::json {

namespace {

using ast::TypeKind;

std::size_t id_length(std::int64_t id) {
  char buf[24];
  return static_cast<std::size_t>(write_id(buf, id) - buf);
}

// Makes the group's parent record from the root's scalar members other than
// the group key; writes its ID text to `id` and returns its length, or 0
// when there are no such members.
std::size_t make_parent_record(ImportRegistry& registry, ImportRegistry::Label*& parent_out,
                               std::string_view parent_label, std::string_view group_key, const RootScalars& scalars,
                               char* id) {
  // The group key is among the scalars only when its value is a string that
  // holds a JSON object; it is then left out of the envelope.
  std::size_t low = 0;
  std::size_t high = scalars.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (key_less(scalars.key(middle), group_key)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::size_t skipped = low;
  const bool has_skip = skipped < scalars.size() && scalars.key(skipped) == group_key;
  if (!has_skip) skipped = scalars.size();
  const std::size_t envelope = scalars.size() - (has_skip ? 1 : 0);
  if (envelope == 0) return 0;

  // Each parent record copies the whole envelope: ask for the room first.
  std::size_t cost = scalars.cost() + 24;
  if (has_skip) cost -= serializer::cell_size(scalars.cell(skipped), false) + 1;
  if (!registry.affordable(cost)) return 0;

  ImportRegistry::Label& parent = registry.at(parent_label);
  parent_out = &parent;
  const ScratchMark mark(registry);
  Growing<FieldSpec>& fields = registry.field_stack();
  CellStack& cells = registry.cells();
  fields.push_back({"ID", TypeKind::Int});
  const std::size_t length =
      static_cast<std::size_t>(write_id(id, ImportRegistry::allocate_id(parent)) - id);
  cells.push_view({id, length}, true);
  for (std::size_t i = 0; i < scalars.size(); ++i) {
    if (i == skipped) continue;
    const std::uint32_t value = scalars.value(i);
    fields.push_back({registry.field_name(scalars.key(i)), scalar_kind(scalars.tape(), value),
                      scalars.tape().kind(value) == NodeKind::Null});
    cells.push_view(scalars.cell(i));
  }
  Growing<std::uint32_t>& where = registry.where();
  const bool in_order = registry.place(parent, registry.fields_from(mark.fields()), where);
  registry.add_row(parent, cells, mark.cells(), cells.size() - mark.cells(),
                   in_order ? nullptr : where.data() + mark.where());
  return length;
}

}  // namespace

RootScalars::RootScalars(const Tape& tape, const std::uint32_t* keys, std::size_t count) : tape_(tape) {
  KeyScratch scratch;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t value = keys[i] + 1;
    if (tape.is_container(value)) continue;
    keys_.push_back(keys[i]);
    const std::size_t start = text_.size();
    append_cell_text(text_, tape, value, scratch);
    ends_.push_back(text_.size());
    lengths_.push_back(text_.size() - start);
    // Never the first cell of the parent record: its ID is.
    cost_ += serializer::cell_size(cell(keys_.size() - 1), false) + 1;
  }
}

namespace {

// The group's fields: "ID", the parent link when there is a parent record,
// then the members collected over all its elements. Every row carries them,
// placed under the label's schema (which they extend when needed). An
// element without the member of a field gets its own ID under "ID", its
// parent's under the link, and an empty cell under the others.
struct GroupLayout {
  std::vector<std::string_view> leading;  // the names of "ID" and the parent link
  // The label of each field, once a nested value needs it.
  std::vector<ImportRegistry::Label*> labels;
  std::vector<std::uint32_t> where;  // the placing, when not in order
  bool in_order = true;

  std::size_t width() const { return labels.size(); }
};

GroupLayout place_group_fields(ImportRegistry& registry, ImportRegistry::Label& own, const ArrayFields& members,
                               ImportRegistry::Label* parent) {
  GroupLayout layout;
  const ScratchMark mark(registry);
  Growing<FieldSpec>& specs = registry.field_stack();
  layout.leading.push_back("ID");
  specs.push_back({"ID", TypeKind::Int});
  if (parent != nullptr) {
    const std::string_view field = registry.link_field(*parent);
    layout.leading.push_back(field);
    specs.push_back({field, TypeKind::Int});
  }
  layout.labels.assign(layout.leading.size() + members.size(), nullptr);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const CollectedField& member = members.field(i);
    specs.push_back({registry.field_name(members.name(i)), member.kind, member.from_null});
  }
  Growing<std::uint32_t>& where = registry.where();
  layout.in_order = registry.place(own, registry.fields_from(mark.fields()), where);
  if (!layout.in_order) layout.where.assign(where.data() + mark.where(), where.data() + where.size());
  return layout;
}

// The key nodes of the element being imported, in text order. They stand on
// the registry's key stack, which nested records grow (and may move), so
// they are read through it each time.
struct ElementKeys {
  const Growing<std::uint32_t>& keys;
  std::size_t first;
  std::size_t count;
  std::span<const std::uint32_t> span() const { return {keys.data() + first, count}; }
  std::uint32_t operator[](std::size_t i) const { return keys[first + i]; }
};

// Pushes the element's cells, one per group field; an array of objects
// gets the ID its first record will have, as a pending cell.
// `own_id_counted`: the element's ID is the counter's number, not a value
// of its own, so it needs no look.
void push_element_cells(ImportRegistry& registry, const Tape& tape, const ElementKeys& element_keys,
                        const ElementShape& shape, GroupLayout& layout, const ArrayFields& members,
                        std::string_view own_id, bool own_id_counted, std::string_view parent_id,
                        const ScratchMark& mark) {
  CellStack& cells = registry.cells();
  const std::size_t leading = layout.leading.size();
  // The field's label, looked up by the field's name as written, the same
  // label as its key gives.
  auto label_of = [&](std::size_t i) -> ImportRegistry::Label& {
    ImportRegistry::Label*& label = layout.labels[i];
    if (label == nullptr) {
      label = &registry.at(i < leading ? layout.leading[i] : registry.field_name(members.name(i - leading)));
    }
    return *label;
  };
  for (std::size_t i = 0; i < layout.width(); ++i) {
    // Past a bound nothing more is made: a wide element would otherwise
    // go on making a label per member.
    if (registry.exhausted()) return;
    const std::uint32_t ordinal = shape.field_ordinal(i);
    const std::uint32_t member = ordinal != ElementShape::kNone ? element_keys[ordinal] : 0;
    if (member == 0) {
      if (i == 0) {
        cells.push_view(own_id, own_id_counted);
      } else if (i < leading) {
        cells.push_view(parent_id, true);
      } else {
        cells.push_view({});
      }
      continue;
    }
    const std::uint32_t value = member + 1;
    if (tape.is_object(value)) {
      ImportRegistry::Label& label = label_of(i);
      push_id(cells, extract_nested_record(registry, label, tape, value, nullptr, 1));
    } else if (tape.is_object_array(value)) {
      ImportRegistry::Label& label = label_of(i);
      registry.pending().push_back({cells.size() - mark.cells(), member, shape.field_order(i)});
      push_id(cells, ImportRegistry::peek_id(label));
    } else {
      push_cell_text(cells, tape, value, registry.keys());
    }
  }
}

// Every array of objects in the element, group field or not, becomes child
// records pointing back to it. The pending cells from `first_pending` on,
// sorted by member order, are corrected when their array's first record got
// another ID than they hold.
void extract_element_arrays(ImportRegistry& registry, ImportRegistry::Label& own, const Tape& tape,
                            const ElementKeys& element_keys, const ElementShape& shape, std::string_view own_id,
                            std::size_t first_pending) {
  Growing<ImportRegistry::PendingCell>& pending = registry.pending();
  const std::size_t end_pending = pending.size();
  // The link is made for the first array met: most elements have none.
  ParentLink link{own.name(), {}, own_id};
  std::size_t next_pending = first_pending;
  for (std::size_t j = 0; j < shape.count(); ++j) {
    const std::uint32_t key = element_keys[shape.key_order(j)];
    const std::uint32_t value = key + 1;
    if (!tape.is_object_array(value)) continue;
    if (link.field.empty()) link.field = registry.link_field(own);
    while (next_pending < end_pending && pending[next_pending].order < j) ++next_pending;
    auto& child = registry.at(tape.text(key));
    bool first = true;
    const std::uint32_t items = tape.count(value);
    std::uint32_t item = value + 1;
    for (std::uint32_t k = 0; k < items; ++k, item = tape.end(item)) {
      if (registry.exhausted()) return;
      if (!tape.is_object(item)) continue;
      const std::int64_t child_id = extract_nested_record(registry, child, tape, item, &link, 1);
      if (first) {
        for (std::size_t p = next_pending; p < end_pending && pending[p].order == j; ++p) {
          const std::int64_t expected = registry.pending_id(pending[p]);
          if (expected != child_id) registry.correct(own, pending[p].cell, id_length(expected), child_id);
        }
      }
      first = false;
    }
  }
}

}  // namespace

void import_record_group(ImportRegistry& registry, std::string_view label, const Tape& tape, std::uint32_t array,
                         std::string_view group_key, const RootScalars& scalars) {
  std::string parent_label;
  parent_label.reserve(group_key.size() + 7);
  parent_label.append(group_key).append("_parent");
  char parent_id_text[24];
  ImportRegistry::Label* parent = nullptr;
  const std::size_t parent_id_length =
      make_parent_record(registry, parent, parent_label, group_key, scalars, parent_id_text);
  if (registry.exhausted()) return;
  const std::string_view parent_id(parent_id_text, parent_id_length);

  auto& own = registry.at(label);
  const ArrayFields members(tape, array, true, registry.keys());
  GroupLayout layout = place_group_fields(registry, own, members, parent);
  if (layout.width() >= ImportRegistry::kWideRecord) registry.trim_scratch();
  // The group's fields are held while its rows are built: collected (with
  // their index by name) and placed.
  constexpr std::size_t kHeldPerField =
      ArrayFields::kBytesPerField + sizeof(ImportRegistry::Label*) + sizeof(std::uint32_t);
  registry.hold_scratch(layout.width() * kHeldPerField);
  // Every row takes at least an empty cell per field: a group too wide for
  // the budget stops before its rows are built.
  if (!registry.affordable(ImportRegistry::least_rows_cost(members.objects(), layout.width()))) return;
  GrowingText own_id;  // the ID text of the element being imported
  ElementShape shape;
  const std::uint32_t elements = tape.count(array);
  std::uint32_t element = array + 1;
  for (std::uint32_t e = 0; e < elements; ++e, element = tape.end(element)) {
    if (registry.exhausted()) return;
    if (!tape.is_object(element)) continue;
    const ScratchMark mark(registry);
    const ElementKeys element_keys{registry.keys(), mark.keys(),
                                   members_in_text_order(tape, element, registry.keys())};
    shape.match(tape, element_keys.span(), layout.leading, members);

    // An element's own "ID" is its ID as it stands; the counter only serves
    // elements without one.
    own_id.clear();
    if (shape.id_ordinal() != ElementShape::kNone) {
      append_cell_text(own_id, tape, element_keys[shape.id_ordinal()] + 1, registry.keys());
    } else {
      own_id.commit(write_id(own_id.room(24), ImportRegistry::allocate_id(own)));
    }
    push_element_cells(registry, tape, element_keys, shape, layout, members, own_id.view(),
                       shape.id_ordinal() == ElementShape::kNone, parent_id, mark);
    if (!add_record_row(registry, own, mark, layout.in_order ? nullptr : layout.where.data())) return;
    if (layout.width() >= ImportRegistry::kWideRecord) {
      // The row is written: its cells are done with before the arrays'
      // records are made.
      registry.cells().truncate(mark.cells());
      registry.trim_scratch();
    }
    // The cells to correct are visited in member order, beside the walk over
    // the members.
    Growing<ImportRegistry::PendingCell>& pending = registry.pending();
    std::stable_sort(pending.data() + mark.pending(), pending.data() + pending.size(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    extract_element_arrays(registry, own, tape, element_keys, shape, own_id.view(), mark.pending());
  }
}

}  // namespace quorvil::json
