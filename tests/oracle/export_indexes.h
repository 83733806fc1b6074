#pragma once
// The per-call indexes of the JSON export, built once from the message list.
// Labels are numbered in order of first appearance, so nothing built from
// them depends on the walk order of a hash map. Every string_view points into
// the messages, which must outlive the indexes.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast/message.h"

namespace quorvil::json::oracle::exporting {

using LabelId = std::uint32_t;
inline constexpr LabelId kNoLabel = static_cast<LabelId>(-1);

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
struct Layout {
  std::vector<LayoutKey> keys;
  std::vector<Slot> slots;
  // key_bytes[n]: total key length of the first n positions (work accounting).
  std::vector<std::uint64_t> key_bytes;

  std::size_t width() const { return key_bytes.empty() ? 0 : key_bytes.size() - 1; }
};

// A child schema and the position of its link field for one parent label.
struct ChildLink {
  LabelId child = kNoLabel;
  std::uint32_t position = 0;
};

struct LabelInfo {
  std::string_view name;
  const ast::SchemaBlock* schema = nullptr;  // the last schema with this label
  Layout layout;                             // when there is a schema
  bool in_record_index = false;              // some Data message carries the label
  std::vector<const ast::Record*> records;   // in message order
  // By record: the last schema of the label before its Data message, or
  // null when there was none (the record then pairs with `schema`).
  std::vector<const ast::SchemaBlock*> read_with;
  std::uint32_t first_record_id = 0;         // numbering of records across labels
  // Child schemas with records and a link field for this label, each once,
  // in the order of the children index.
  std::vector<ChildLink> children;
};

struct ExportIndexes {
  std::vector<LabelInfo> labels;
  std::unordered_map<const ast::SchemaBlock*, Layout> layouts;  // of every schema message
  std::unordered_map<std::string_view, LabelId> label_ids;
  std::uint32_t record_count = 0;  // records in the record index
  bool any_schema = false;
  std::vector<LabelId> top_level;  // sorted by label bytes

  std::vector<const ast::FunctionDef*> functions;
  const ast::CallBlock* last_call = nullptr;
  const ast::ResultBlock* last_result = nullptr;
  Layout result_layout;  // for the rows of last_result

  LabelId find(std::string_view label) const {
    auto it = label_ids.find(label);
    return it == label_ids.end() ? kNoLabel : it->second;
  }
};

ExportIndexes build_export_indexes(const std::vector<ast::AgentMessage>& messages);

// The label a parent link field names: the text after "@" up to the first ".".
std::string_view parent_label_of(std::string_view field_name);

}  // namespace quorvil::json::oracle::exporting
