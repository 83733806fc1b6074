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

// One key of a record or row object with every position that writes it, in
// ascending order; the last position the record has a cell for wins.
struct LayoutKey {
  std::string_view key;
  std::uint32_t first_slot = 0;
  std::uint32_t slot_count = 0;
};

// The shape of every object built from one schema or output schema: its keys
// in ascending byte order, so that objects come out sorted without sorting.
// A view into the tables of ExportIndexes.
struct Layout {
  std::span<const LayoutKey> keys;
  std::span<const Slot> slots;  // LayoutKey::first_slot counts from here
  // key_bytes[n]: total key length of the first n positions (work accounting).
  std::span<const std::uint64_t> key_bytes;

  std::size_t width() const { return key_bytes.empty() ? 0 : key_bytes.size() - 1; }

  // The slot that writes key `k` for a record of `cells` cells, or null when
  // the record is too short for every position of the key.
  const Slot* slot_for(std::size_t k, std::size_t cells) const {
    const LayoutKey& key = keys[k];
    for (std::uint32_t i = key.slot_count; i-- > 0;) {
      const Slot& slot = slots[key.first_slot + i];
      if (slot.position < cells) return &slot;
    }
    return nullptr;
  }
};

// A child schema and the position of its link field for one parent label.
struct ChildLink {
  LabelId child = kNoLabel;
  std::uint32_t position = 0;
};

inline constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// One key of a record object in output order: a field key, a child array, or
// both when a child label equals a field name (the child array, when it has
// members, replaces the field).
struct PlanEntry {
  std::uint32_t key = kNone;    // into Layout::keys
  std::uint32_t child = kNone;  // into the label's children (ExportIndexes::children)
  Slot full;                    // the key's slot for a record as wide as the layout
};

// The objects of the records read with one schema block (or the rows of a
// result): where its layout and its plan (fields and child arrays in key
// order) sit in the tables of ExportIndexes. Keys, slots and plans of all
// shapes share those tables, so a shape costs a few words beside them.
struct RecordShape {
  std::uint32_t first_key = 0;
  std::uint32_t key_count = 0;
  std::uint32_t first_slot = 0;
  std::uint32_t first_key_bytes = 0;  // width + 1 entries
  std::uint32_t width = 0;
  std::uint32_t first_plan = 0;
  std::uint32_t plan_count = 0;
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
  std::vector<LayoutKey> keys;
  std::vector<Slot> slots;
  std::vector<std::uint64_t> key_bytes;
  std::vector<PlanEntry> plans;

  std::string_view name(LabelId label) const { return input.labels[label].name; }

  Layout layout(ShapeId id) const {
    const RecordShape& shape = shapes[id];
    return Layout{std::span(keys.data() + shape.first_key, shape.key_count), std::span(slots.data() + shape.first_slot, shape.width),
                  std::span(key_bytes.data() + shape.first_key_bytes, shape.width + 1)};
  }
  std::span<const PlanEntry> plan(ShapeId id) const {
    return {plans.data() + shapes[id].first_plan, shapes[id].plan_count};
  }
  std::span<const ChildLink> children(LabelId label) const {
    return {links.data() + labels[label].first_link, labels[label].link_count};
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
};

// The label a parent link field names: the text after "@" up to the first ".".
std::string_view parent_label_of(std::string_view field_name);

}  // namespace quorvil::json::exporting
