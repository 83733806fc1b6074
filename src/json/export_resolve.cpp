#include "json/export_resolve.h"

namespace quorvil::json::exporting {

Resolution::Resolution(const ExportIndexes& indexes)
    : indexes_(indexes),
      on_path_(indexes.input.records.size(), 0),
      first_cell_(indexes.labels.size()),
      links_(indexes.links.size()),
      found_(kMaxRecordDepth + 1) {
  const ExportInput& input = indexes.input;
  plain_ = input.cell_bytes;
  for (LabelId label = 0; label < input.labels.size(); ++label) {
    const InputLabel& info = input.labels[label];
    const LabelIndex& index = indexes.labels[label];
    const std::size_t children = info.schema != kNoSchema ? index.link_count : 0;
    for (std::uint32_t i = 0; i < info.record_count; ++i) {
      const std::uint32_t cells = input.record(label, i).count;
      plain_ += shape_cost(indexes.key_bytes(indexes.shape_of(label, i), cells), children, cells);
      cells_ += cells;
    }
  }
  CellScratch unused;
  for (const RecordRef& row : input.result_rows) {
    plain_ += cost(indexes.key_bytes(indexes.result_shape, row.count), 0, input.cells_of(row, unused));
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

std::string_view Resolution::cell_at(LabelId label, std::uint32_t index, std::uint32_t position,
                                     CellScratch& scratch) const {
  const RecordRef& record = indexes_.input.record(label, index);
  std::string_view found;
  if (stored_cell(record, position, found)) return found;
  const Cells cells = indexes_.input.cells_of(record, scratch);
  return position < cells.size() ? cells[position] : std::string_view();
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
  auto first_of = [&](std::uint32_t i) { return input.first_cell(input.record(label, i)); };
  if (!table) {
    // Sized once for every record having a first cell of its own; the first
    // record with a given first cell is the one kept.
    table = std::make_unique<CellTable>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const RecordRef& record = input.record(label, i);
      if (record.count != 0) table->insert(input.first_cell(record), i, first_of);
    }
  }
  return table->find(cell, first_of);
}

std::unique_ptr<Resolution::LinkIndex> Resolution::make_link_index(const ChildLink& link) const {
  // Counting pass, then a placing pass: one allocation per table instead of
  // one list per link cell.
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[link.child].record_count;
  auto index = std::make_unique<LinkIndex>();
  std::vector<std::uint32_t> group_of(count, CellTable::kAbsent);
  // While counting: the first member of each group, whose link cell is the
  // group's text, and the size of each group.
  std::vector<std::uint32_t> firsts;
  std::vector<std::uint32_t>& sizes = index->starts;
  CellScratch scratch;
  CellScratch group_scratch;
  auto group_text = [&](std::uint32_t g) { return cell_at(link.child, firsts[g], link.position, group_scratch); };
  for (std::uint32_t i = 0; i < count; ++i) {
    const Cells record = input.cells_of(input.record(link.child, i), scratch);
    if (link.position >= record.size()) continue;
    const auto next = static_cast<std::uint32_t>(firsts.size());
    const std::uint32_t group = index->groups.insert(record[link.position], next, group_text);
    if (group == next) {
      firsts.push_back(i);
      sizes.push_back(0);
    }
    ++sizes[group];
    group_of[i] = group;
  }
  firsts = std::vector<std::uint32_t>();
  // Running sums make starts[g] the end of group g; members are then placed
  // from the last record back, which leaves each group in record order and
  // starts[g] at its beginning.
  for (std::size_t g = 1; g < sizes.size(); ++g) sizes[g] += sizes[g - 1];
  index->members.resize(sizes.empty() ? 0 : sizes.back());
  for (std::uint32_t i = count; i-- > 0;) {
    if (group_of[i] != CellTable::kAbsent) index->members[--sizes[group_of[i]]] = i;
  }
  index->starts.push_back(static_cast<std::uint32_t>(index->members.size()));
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
  const LinkIndex& groups = *index;
  auto group_text = [&](std::uint32_t g) {
    return cell_at(child_link.child, groups.members[groups.starts[g]], child_link.position, lookup_scratch_);
  };
  const std::uint32_t group = groups.groups.find(key, group_text);
  if (group == CellTable::kAbsent) return {};
  const std::uint32_t* first = groups.members.data() + groups.starts[group];
  return {first, groups.starts[group + 1] - groups.starts[group]};
}

}  // namespace quorvil::json::exporting
