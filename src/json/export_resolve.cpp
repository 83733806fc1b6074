#include "json/export_resolve.h"

namespace quorvil::json::exporting {

Resolution::Resolution(const ExportIndexes& indexes)
    : indexes_(indexes),
      on_path_(indexes.input.records.size(), 0),
      first_cell_(indexes.labels.size()),
      links_(indexes.links.size()),
      found_(kMaxRecordDepth + 1) {
  const ExportInput& input = indexes.input;
  for (LabelId label = 0; label < input.labels.size(); ++label) {
    const InputLabel& info = input.labels[label];
    const LabelIndex& index = indexes.labels[label];
    const std::size_t children = info.schema != kNoSchema ? index.link_count : 0;
    plain_ += info.cell_bytes;
    for (std::uint32_t i = 0; i < info.record_count; ++i) {
      const std::uint32_t cells = input.record(label, i).count;
      plain_ += shape_cost(indexes.layout(indexes.shape_of(label, i)), children, cells);
      cells_ += cells;
    }
  }
  CellScratch unused;
  for (const RecordRef& row : input.result_rows) {
    plain_ += cost(indexes.layout(indexes.result_shape), 0, input.cells_of(row, unused));
    cells_ += row.count;
  }
  budget_ = kWorkFactor * plain_ + kWorkAllowance;
}

bool Resolution::stored_cell(const RecordRef& record, std::uint32_t position, std::string_view& found) const {
  const ExportInput& input = indexes_.input;
  found = {};
  if (record.line != nullptr && (record.at & RecordRef::kCutAgain) != 0) return false;
  if (position >= record.count) return true;
  if (record.line == nullptr) {
    found = input.cells[record.at + position];
  } else {
    const CellSpan span = input.spans[record.at + position];
    found = std::string_view(record.line + span.start, span.size);
  }
  return true;
}

std::uint32_t Resolution::find_first(LabelId label, std::string_view cell) {
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[label].record_count;
  auto& table = first_cell_[label];
  if (!table && count <= kScanRecords) {
    std::uint32_t i = 0;
    std::string_view first;
    for (; i < count; ++i) {
      const RecordRef& record = input.record(label, i);
      if (!stored_cell(record, 0, first)) break;
      if (record.count > 0 && first == cell) return i;
    }
    if (i == count) return CellTable::kAbsent;
  }
  if (!table) {
    table = std::make_unique<FirstCells>();
    for (std::uint32_t i = 0; i < count; ++i) {
      // The first record with a given first cell is the one kept.
      const RecordRef& record = input.record(label, i);
      if (record.count == 0) continue;
      const std::uint32_t number = table->cells.insert(input.first_cell(record));
      if (number == table->records.size()) table->records.push_back(i);
    }
  }
  const std::uint32_t number = table->cells.find(cell);
  return number == CellTable::kAbsent ? CellTable::kAbsent : table->records[number];
}

std::unique_ptr<Resolution::LinkIndex> Resolution::make_link_index(const ChildLink& link) const {
  // Counting pass, then a stable placement pass: one allocation per table
  // instead of one list per link cell.
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[link.child].record_count;
  auto index = std::make_unique<LinkIndex>();
  std::vector<std::uint32_t> group_of(count, CellTable::kAbsent);
  std::vector<std::uint32_t> counts;
  CellScratch scratch;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Cells record = input.cells_of(input.record(link.child, i), scratch);
    if (link.position >= record.size()) continue;
    const std::uint32_t group = index->groups.insert(record[link.position]);
    if (group == counts.size()) counts.push_back(0);
    ++counts[group];
    group_of[i] = group;
  }
  index->starts.resize(counts.size() + 1, 0);
  for (std::size_t g = 0; g < counts.size(); ++g) index->starts[g + 1] = index->starts[g] + counts[g];
  index->members.resize(index->starts.back());
  std::vector<std::uint32_t> next(index->starts.begin(), index->starts.end() - 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (group_of[i] != CellTable::kAbsent) index->members[next[group_of[i]]++] = i;
  }
  return index;
}

std::span<const std::uint32_t> Resolution::find_children(LabelId parent, std::uint32_t link, std::string_view key,
                                                         std::uint32_t depth) {
  const std::uint32_t number = indexes_.labels[parent].first_link + link;
  const ChildLink& child_link = indexes_.links[number];
  auto& index = links_[number];
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[child_link.child].record_count;
  if (!index && count <= kScanRecords) {
    std::vector<std::uint32_t>& found = found_[depth];
    found.clear();
    std::uint32_t i = 0;
    std::string_view cell;
    for (; i < count; ++i) {
      const RecordRef& record = input.record(child_link.child, i);
      if (!stored_cell(record, child_link.position, cell)) break;
      if (child_link.position < record.count && cell == key) found.push_back(i);
    }
    if (i == count) return found;
  }
  if (!index) index = make_link_index(child_link);
  const std::uint32_t group = index->groups.find(key);
  if (group == CellTable::kAbsent) return {};
  const std::uint32_t* first = index->members.data() + index->starts[group];
  return {first, index->starts[group + 1] - index->starts[group]};
}

}  // namespace quorvil::json::exporting
