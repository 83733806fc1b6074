#include "json/export_resolve.h"

namespace quorvil::json::exporting {

Resolution::Resolution(const ExportIndexes& indexes)
    : indexes_(indexes),
      on_path_(indexes.input.records.size(), 0),
      first_cell_(indexes.labels.size()),
      links_(indexes.labels.size()) {
  const ExportInput& input = indexes.input;
  for (LabelId label = 0; label < input.labels.size(); ++label) {
    const InputLabel& info = input.labels[label];
    const LabelIndex& index = indexes.labels[label];
    const std::size_t children = info.schema != nullptr ? index.children.size() : 0;
    plain_ += info.cell_bytes;
    for (std::uint32_t i = 0; i < info.record_count; ++i) {
      const std::uint32_t cells = input.record(label, i).count;
      plain_ += shape_cost(indexes.shapes[indexes.shape_of(label, i)].layout, children, cells);
      cells_ += cells;
    }
  }
  CellScratch unused;
  for (const RecordRef& row : input.result_rows) {
    plain_ += cost(indexes.result_layout, 0, input.cells_of(row, unused));
    cells_ += row.count;
  }
  budget_ = kWorkFactor * plain_ + kWorkAllowance;
}

std::uint32_t Resolution::find_first(LabelId label, std::string_view cell) {
  auto& table = first_cell_[label];
  if (!table) {
    const ExportInput& input = indexes_.input;
    const std::uint32_t count = input.labels[label].record_count;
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

std::span<const std::uint32_t> Resolution::find_children(LabelId parent, std::uint32_t link, std::string_view key) {
  auto& tables = links_[parent];
  if (tables.empty()) tables.resize(indexes_.labels[parent].children.size());
  auto& index = tables[link];
  if (!index) index = make_link_index(indexes_.labels[parent].children[link]);
  const std::uint32_t group = index->groups.find(key);
  if (group == CellTable::kAbsent) return {};
  const std::uint32_t* first = index->members.data() + index->starts[group];
  return {first, index->starts[group + 1] - index->starts[group]};
}

}  // namespace quorvil::json::exporting
