#pragma once
// The per-call indexes of the JSON export, built once from its input: per
// schema block that records were read with the layout of their objects and
// the order in which an object's keys come out; per label its child schemas
// and which records have which shape; the top-level labels; the layout of
// result rows. Nothing built here depends on the walk order of a hash map.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/export_input.h"

namespace quorvil::json::exporting {

// How the cell at one field or parameter position becomes a JSON value.
enum class CellRule : std::uint8_t { Int, Float, Json, Reference };

struct Slot {
  std::uint32_t position = 0;
  CellRule rule = CellRule::Json;
  LabelId target = kNoLabel;  // Reference: the label to look the cell up in
};

// A child schema and the position of its link field for one parent label.
struct ChildLink {
  LabelId child = kNoLabel;
  std::uint32_t position = 0;
};

inline constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// One key of a record object in output order: a field key, a child array, or
// both when a child label equals a field name (the child array, when it has
// members, replaces the field). The positions that write a field key are its
// slots, slots[first_slot, + the next entry's first_slot), ascending; the
// last one the record has a cell for wins. A child array alone has none.
struct PlanEntry {
  std::uint32_t first_slot = 0;  // counted from the shape's first slot
  std::uint32_t child = kNone;   // into the label's children (ExportIndexes::children)
};

// The objects of the records read with one schema block (or the rows of a
// result): where its slots (every position, in the byte order of their keys,
// so that objects come out sorted without sorting) and its plan (fields and
// child arrays in key order, and one entry after the last, which closes the
// last entry's slots) sit in the tables of ExportIndexes. The keys are not
// stored: a key is the name at its first slot's position (key_name). Slots
// and plans of all shapes share those tables, so a shape costs a few words
// beside them.
struct RecordShape {
  std::uint32_t first_slot = 0;
  std::uint32_t width = 0;       // slots, one per position
  std::uint32_t first_plan = 0;
  std::uint32_t plan_count = 0;  // without the closing entry
  std::uint64_t key_bytes = 0;   // of the keys of all positions, for the work accounting
  SchemaId schema = kNoSchema;   // whose field names are the keys; kNoSchema: the result's outputs
  // No child array and a slot per key: the plan is the slots in order.
  bool plain = false;
};

// A view of one shape.
struct Layout {
  std::span<const PlanEntry> plan;  // with the closing entry
  const Slot* slots = nullptr;
  std::uint32_t width = 0;

  std::size_t entries() const { return plan.empty() ? 0 : plan.size() - 1; }
  bool has_key(std::size_t e) const { return plan[e + 1].first_slot != plan[e].first_slot; }
  // The slot that writes entry `e`'s key for a record as wide as the layout.
  const Slot& full_slot(std::size_t e) const { return slots[plan[e + 1].first_slot - 1]; }
  // The slot that writes entry `e`'s key for a record of `cells` cells, or
  // null when the record is too short for every position of the key.
  const Slot* slot_for(std::size_t e, std::size_t cells) const {
    for (std::uint32_t i = plan[e + 1].first_slot; i-- > plan[e].first_slot;) {
      if (slots[i].position < cells) return &slots[i];
    }
    return nullptr;
  }
};

using ShapeId = std::uint32_t;

// A stretch of a label's records read with one schema block (SchemaRun).
struct ShapeRun {
  std::uint32_t first = 0;
  ShapeId shape = 0;
};

struct LabelIndex {
  ShapeId shape = 0;  // by the label's last schema; shape 0 (empty) without one
  // Parallel to the label's runs (ExportInput::runs_of), in
  // ExportIndexes::runs: none when every record has `shape`.
  std::uint32_t first_run = 0;
  std::uint32_t run_count = 0;
  // Child schemas with records and a link field for this label, each once,
  // in the order of the children index (from each child's last schema), in
  // ExportIndexes::links: links[first_link, + link_count). A link's number
  // there is its place among all links.
  std::uint32_t first_link = 0;
  std::uint32_t link_count = 0;
};

struct ExportIndexes {
  explicit ExportIndexes(const ExportInput& input);

  const ExportInput& input;
  std::vector<LabelIndex> labels;   // by LabelId
  std::vector<RecordShape> shapes;  // by ShapeId; 0 is the empty shape
  std::vector<LabelId> top_level;   // sorted by label bytes
  ShapeId result_shape = 0;         // for the rows of the last result
  std::vector<ChildLink> links;     // of all labels, label by label
  std::vector<ShapeRun> runs;       // of all labels, label by label

  // The tables the shapes point into.
  std::vector<Slot> slots;
  std::vector<PlanEntry> plans;

  std::string_view name(LabelId label) const { return input.labels[label].name; }

  Layout layout(ShapeId id) const {
    const RecordShape& shape = shapes[id];
    return Layout{std::span(plans.data() + shape.first_plan, shape.plan_count + 1), slots.data() + shape.first_slot,
                  shape.width};
  }
  std::span<const ChildLink> children(LabelId label) const {
    return {links.data() + labels[label].first_link, labels[label].link_count};
  }
  // The key written for the cell at `position` of a record of `shape`.
  std::string_view key_name(const RecordShape& shape, std::uint32_t position) const;
  // The bytes of the keys of the first `cells` positions of `shape` (all of
  // them when the record is as wide as the shape or wider).
  std::uint64_t key_bytes(ShapeId id, std::size_t cells) const {
    const RecordShape& shape = shapes[id];
    return cells >= shape.width ? shape.key_bytes : key_bytes_of_first(shape, cells);
  }

  // The shape of record `index` of `label`.
  ShapeId shape_of(LabelId label, std::uint32_t index) const {
    const LabelIndex& info = labels[label];
    if (info.run_count == 0) return info.shape;
    const ShapeRun* first = runs.data() + info.first_run;
    const ShapeRun* last = first + info.run_count;
    const ShapeRun* after = std::upper_bound(first, last, index,
                                             [](std::uint32_t i, const ShapeRun& run) { return i < run.first; });
    return after == first ? info.shape : std::prev(after)->shape;
  }

 private:
  std::uint64_t key_bytes_of_first(const RecordShape& shape, std::size_t cells) const;
};

// The label a parent link field names: the text after "@" up to the first ".".
std::string_view parent_label_of(std::string_view field_name);

}  // namespace quorvil::json::exporting
