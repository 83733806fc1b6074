/*
 * Builds JSON objects from records, replacing reference cells with the records they name and
 * attaching child records as arrays. Building is recursive: a record fills its fields, a field may
 * enter another record, and children are added last. Marks on the records being built stop cycles,
 * while a running work count is held against a budget set from the size of the input. Lookup
 * tables for keys and links are built on first use and kept for the life of the resolver.
 */
#include "oracle/export_resolve.h"

#include <algorithm>
#include <string>
#include <utility>

#include "oracle/export.h"
#include "oracle/export_cells.h"

namespace quorvil::json::oracle::exporting {

// The budget grows linearly with the input: it is a multiple of the cost of building every indexed
// record and result row once, plus a fixed allowance. Work beyond one build per record comes from
// nesting.
RecordResolver::RecordResolver(const ExportIndexes& indexes)
    : indexes_(indexes), on_path_(indexes.record_count, 0), first_cell_(indexes.labels.size()) {
  std::uint64_t plain = 0;
  for (const auto& info : indexes.labels) {
    // Matches what build charges, which counts no children for a label without a schema.
    std::size_t children = info.schema != nullptr ? info.children.size() : 0;
    for (std::uint32_t i = 0; i < info.records.size(); ++i) {
      plain += cost(layout_of(info, i), children, *info.records[i]);
    }
  }
  if (indexes.last_result != nullptr) {
    for (const auto& row : indexes.last_result->records) plain += cost(indexes.result_layout, 0, row);
  }
  budget_ = kWorkFactor * plain + kWorkAllowance;
}

// One unit for the object, one per child link, one per cell plus its bytes, and the bytes of the
// keys used. Cells "7" and "ab" under "id" and "name" without children cost 1 + 2 + 3 + 6 = 12.
std::uint64_t RecordResolver::cost(const Layout& layout, std::size_t children,
                                   const ast::Record& record) const {
  std::uint64_t total = 1 + children;
  for (const auto& cell : record) total += 1 + cell.size();
  // Cells beyond the last field add no key bytes. A default layout, as for a label without a
  // schema, has no sums to index.
  if (!layout.key_bytes.empty()) total += layout.key_bytes[std::min(layout.width(), record.size())];
  return total;
}

Value RecordResolver::resolve_record(LabelId label, std::uint32_t index) {
  return build(label, index, 1);
}

// Rows lie outside the record index, so they get no path mark and no children; the row is charged
// before its references are followed.
Value RecordResolver::resolve_row(const ast::Record& row) {
  spent_ += cost(indexes_.result_layout, 0, row);
  return Value(fill(indexes_.result_layout, row, 1, 0));
}

// Prefers the schema in force when the record was read. The at() finds it because every schema
// message has a layout.
const Layout& RecordResolver::layout_of(const LabelInfo& info, std::uint32_t index) const {
  const ast::SchemaBlock* schema = info.read_with[index];
  return schema == nullptr ? info.layout : indexes_.layouts.at(schema);
}

Value RecordResolver::build(LabelId label, std::uint32_t index, std::uint32_t depth) {
  const LabelInfo& info = indexes_.labels[label];
  const ast::Record& record = *info.records[index];
  const Layout& layout = layout_of(info, index);
  // A record whose label never gets a schema has no keys to pair its cells with, so it becomes
  // null. A reference to it yields null too, not the cell.
  if (info.schema == nullptr) {
    spent_ += cost(layout, 0, record);
    return Value(Null{});
  }
  spent_ += cost(layout, info.children.size(), record);
  // Marked while fields and children are built. If A refers to B and B back to A, the inner lookup
  // finds A marked and keeps the cell value.
  auto& mark = on_path_[info.first_record_id + index];
  mark = 1;
  Object object = fill(layout, record, depth, info.children.size());
  add_children(object, info, record, depth);
  // Cleared so that the same record can be nested again elsewhere, outside its own subtree.
  mark = 0;
  return Value(std::move(object));
}

Object RecordResolver::fill(const Layout& layout, const ast::Record& record, std::uint32_t depth,
                            std::size_t child_keys) {
  Object object;
  // Room for the child arrays too, so that adding them does not reallocate.
  object.reserve(layout.keys.size() + child_keys);
  for (const auto& key : layout.keys) {
    // Later positions replace earlier ones with the same key; pairing stops
    // at the last cell.
    const Slot* slot = nullptr;
    // Searched from the highest position down. For a key at positions 0 and 2, a record with two
    // cells uses position 0.
    for (std::uint32_t i = key.slot_count; i-- > 0;) {
      const Slot& candidate = layout.slots[key.first_slot + i];
      if (candidate.position < record.size()) {
        slot = &candidate;
        break;
      }
    }
    // A key without a cell is left out of the object, not written as null.
    if (slot == nullptr) continue;
    Member& member = object.emplace_back();
    member.key.assign(key.key);
    member.value = cell_value(*slot, record[slot->position], depth);
  }
  return object;
}

Value RecordResolver::cell_value(const Slot& slot, std::string_view cell, std::uint32_t depth) {
  switch (slot.rule) {
    case CellRule::Int:
      return convert_cell(ast::TypeKind::Int, cell);
    case CellRule::Float:
      return convert_cell(ast::TypeKind::Float, cell);
    case CellRule::Reference:
      return follow(slot.target, cell, depth);
    case CellRule::Json:
      break;
  }
  return parse_value_string(cell);
}

// Tries the raw cell as a key before parsing it, so a key that happens to look like JSON still
// finds its record. If nothing matches, the parsed cell is the result.
Value RecordResolver::follow(LabelId target, std::string_view cell, std::uint32_t depth) {
  if (auto record = enter(target, cell, depth)) return std::move(*record);
  Value value = parse_value_string(cell);
  // A list of keys, or a string holding one: each integer or string key that
  // names a record is replaced by it.
  if (value.is_string()) {
    // A cell holding "[1,2]" with its quotes parses to a string first; only this second parse
    // yields the array.
    Value inner = parse_value_string(value.as_string());
    if (inner.is_array()) value = std::move(inner);
  }
  if (!value.is_array()) return value;
  for (Value& element : value.as_array()) {
    std::string key;
    if (element.kind() == Kind::UInt) {
      // Record keys are text, so the number 7 has to become "7" for the lookup.
      key = std::to_string(element.as_uint());
    } else if (element.kind() == Kind::Int) {
      key = std::to_string(element.as_int());
    } else if (element.is_string()) {
      key = element.as_string();
    } else {
      // Other kinds, nested arrays included, stay as they are.
      continue;
    }
    if (auto record = enter(target, key, depth)) element = std::move(*record);
  }
  return value;
}

// Returns nullopt when the cell should keep its own value: unknown label, no nesting allowed at
// this depth, no such key, or a record already being built.
std::optional<Value> RecordResolver::enter(LabelId target, std::string_view key, std::uint32_t depth) {
  if (target == kNoLabel || !may_nest(depth)) return std::nullopt;
  auto found = find_first(target, key);
  // Only the first record with the key counts; if it is on the path, later duplicates are not
  // tried.
  if (!found || on_path(target, *found)) return std::nullopt;
  return build(target, *found, depth + 1);
}

void RecordResolver::add_children(Object& object, const LabelInfo& info, const ast::Record& record,
                                  std::uint32_t depth) {
  // The first cell is the key of a record, the same one find_first searches. A record without
  // cells counts as having an empty key.
  std::string_view own_key = record.empty() ? std::string_view() : std::string_view(record.front());
  for (const auto& link : info.children) {
    if (!may_nest(depth)) return;
    // The span stays valid while the builds below add other tables to links_, because each table
    // sits behind its own pointer and is not changed once filled.
    auto matches = find_children(link, own_key);
    if (matches.empty()) continue;
    Array children;
    children.reserve(matches.size());
    for (std::uint32_t index : matches) {
      // Checked before each child, since every build raises the count. Children built so far are
      // kept.
      if (spent_ >= budget_) break;
      if (on_path(link.child, index)) continue;
      children.push_back(build(link.child, index, depth + 1));
    }
    // No key is added when every match was skipped.
    if (!children.empty()) {
      set(object, std::string(indexes_.labels[link.child].name), Value(std::move(children)));
    }
  }
}

// The table for a label is filled on its first lookup, so labels that are never referred to cost
// nothing.
std::optional<std::uint32_t> RecordResolver::find_first(LabelId label, std::string_view cell) {
  auto& map = first_cell_[label];
  if (!map) {
    const auto& records = indexes_.labels[label].records;
    map = std::make_unique<FirstCellMap>(records.size());
    for (std::uint32_t i = 0; i < records.size(); ++i) {
      // try_emplace keeps the first record with a given first cell.
      if (!records[i]->empty()) map->try_emplace(records[i]->front(), i);
    }
  }
  auto it = map->find(cell);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

std::span<const std::uint32_t> RecordResolver::find_children(const ChildLink& link, std::string_view key) {
  // Label and position share one 64-bit key; widening the label first keeps the shift from losing
  // it. Child 3 at position 2 gives 0x300000002.
  auto& index = links_[(std::uint64_t{link.child} << 32) | link.position];
  if (!index) {
    // Counting pass, then a stable placement pass: one allocation per table
    // instead of one list per link cell.
    const auto& records = indexes_.labels[link.child].records;
    constexpr auto kNoGroup = static_cast<std::uint32_t>(-1);
    index = std::make_unique<LinkIndex>();
    index->groups.reserve(records.size());
    std::vector<std::uint32_t> group_of(records.size(), kNoGroup);
    std::vector<std::uint32_t> counts;
    for (std::uint32_t i = 0; i < records.size(); ++i) {
      // A record too short to have the link cell belongs to no group.
      if (link.position >= records[i]->size()) continue;
      auto [it, inserted] =
          index->groups.try_emplace((*records[i])[link.position], static_cast<std::uint32_t>(counts.size()));
      if (inserted) counts.push_back(0);
      ++counts[it->second];
      group_of[i] = it->second;
    }
    // Running totals mark where each group begins, with one extra entry as the end of the last.
    // Link cells a, b, a give counts 2, 1, starts 0, 2, 3 and members 0, 2, 1.
    index->starts.resize(counts.size() + 1, 0);
    for (std::size_t g = 0; g < counts.size(); ++g) index->starts[g + 1] = index->starts[g] + counts[g];
    index->members.resize(index->starts.back());
    // A separate copy advances during placement, as starts must keep the group bounds.
    std::vector<std::uint32_t> next(index->starts.begin(), index->starts.end() - 1);
    for (std::uint32_t i = 0; i < records.size(); ++i) {
      if (group_of[i] != kNoGroup) index->members[next[group_of[i]]++] = i;
    }
  }
  auto it = index->groups.find(key);
  if (it == index->groups.end()) return {};
  const std::uint32_t* first = index->members.data() + index->starts[it->second];
  // The matches are one contiguous stretch in record order, ending where the next group starts.
  return {first, index->starts[it->second + 1] - index->starts[it->second]};
}

}  // namespace quorvil::json::oracle::exporting
