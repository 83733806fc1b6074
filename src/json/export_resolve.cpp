#include "json/export_resolve.h"

#include <algorithm>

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

namespace {

// A cell that is a number in the plain decimal form ("0", or up to 18 digits
// without a leading zero): each such number has exactly one text, so two
// cells of this form are equal exactly when their numbers are.
bool key_number(std::string_view cell, std::uint64_t& value) {
  if (cell.empty() || cell.size() > 18 || (cell.front() == '0' && cell.size() > 1)) return false;
  std::uint64_t n = 0;
  for (char c : cell) {
    const auto digit = static_cast<unsigned>(c) - unsigned{'0'};
    if (digit > 9) return false;
    n = 10 * n + digit;
  }
  value = n;
  return true;
}

}  // namespace

std::unique_ptr<Resolution::FirstCells> Resolution::make_first_cells(LabelId label) const {
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[label].record_count;
  auto index = std::make_unique<FirstCells>();
  std::uint64_t base = 0;
  std::uint32_t i = 0;
  for (std::uint64_t number = 0; i < count; ++i) {
    if (!key_number(input.first_cell(input.record(label, i)), number) || (i > 0 && number != base + i)) break;
    if (i == 0) base = number;
  }
  if (i == count) {
    index->numbered = true;
    index->base = base;
    return index;
  }
  // Sized once for every record having a first cell of its own; the first
  // record with a given first cell is the one kept.
  auto first_of = [&](std::uint32_t r) { return input.first_cell(input.record(label, r)); };
  CellTable& table = index->table.emplace(count);
  for (std::uint32_t r = 0; r < count; ++r) {
    const RecordRef& record = input.record(label, r);
    if (record.count != 0) table.insert(input.first_cell(record), r, first_of);
  }
  return index;
}

std::uint32_t Resolution::find_first(LabelId label, std::string_view cell) {
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[label].record_count;
  auto& index = first_cell_[label];
  if (!index && count <= kScanRecords) {
    std::uint32_t i = 0;
    std::string_view first;
    for (; i < count; ++i) {
      const RecordRef& record = input.record(label, i);
      if (!stored_cell(record, 0, first)) break;
      if (record.count > 0 && first == cell) return i;
    }
    if (i == count) return CellTable::kAbsent;
  }
  if (!index) index = make_first_cells(label);
  if (index->numbered) {
    // Every first cell has the plain form: a cell of any other form names none.
    std::uint64_t number = 0;
    if (!key_number(cell, number) || number < index->base || number - index->base >= count) return CellTable::kAbsent;
    return static_cast<std::uint32_t>(number - index->base);
  }
  return index->table->find(cell, [&](std::uint32_t i) { return input.first_cell(input.record(label, i)); });
}

std::unique_ptr<Resolution::LinkIndex> Resolution::make_link_index(const ChildLink& link) const {
  // Counting pass, then a placing pass: one allocation per table instead of
  // one list per link cell.
  const ExportInput& input = indexes_.input;
  const std::uint32_t count = input.labels[link.child].record_count;
  auto index = std::make_unique<LinkIndex>();
  CellScratch scratch;
  auto link_cell = [&](std::uint32_t i, std::string_view& cell) {
    const RecordRef& record = input.record(link.child, i);
    if (stored_cell(record, link.position, cell)) return link.position < record.count;
    // Cut from its line again: the cell is still a view of the text.
    const Cells cells = input.cells_of(record, scratch);
    if (link.position >= cells.size()) return false;
    cell = cells[link.position];
    return true;
  };
  // Numbered when every link cell is a number in the plain form and their
  // range is no wider than the records that have one. Meanwhile each
  // record's number waits in group_of, where it fits, to be read once.
  std::vector<std::uint32_t> group_of(count, CellTable::kAbsent);
  std::uint64_t low = ~std::uint64_t{0};
  std::uint64_t high = 0;
  std::uint32_t linked = 0;
  bool numbered = true;
  std::string_view cell;
  for (std::uint32_t i = 0; i < count && numbered; ++i) {
    if (!link_cell(i, cell)) continue;
    std::uint64_t number = 0;
    numbered = key_number(cell, number);
    low = std::min(low, number);
    high = std::max(high, number);
    ++linked;
    group_of[i] = static_cast<std::uint32_t>(number);
  }
  numbered = numbered && linked > 0 && high - low < linked;
  // Held in 32 bits, none of them kAbsent, the numbers need no second reading.
  const bool held = numbered && high < CellTable::kAbsent;
  if (!held) std::fill(group_of.begin(), group_of.end(), CellTable::kAbsent);
  // While counting: the first member of each group, whose link cell is the
  // group's text, and the size of each group.
  std::vector<std::uint32_t> firsts;
  std::vector<std::uint32_t>& sizes = index->starts;
  auto add_member = [&](std::uint32_t i, std::uint32_t group) {
    if (group == firsts.size()) {
      firsts.push_back(i);
      sizes.push_back(0);
    }
    ++sizes[group];
    group_of[i] = group;
  };
  if (numbered) {
    index->numbered = true;
    index->low = low;
    index->by_number.assign(static_cast<std::size_t>(high - low + 1), CellTable::kAbsent);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint64_t number = group_of[i];
      if (held) {
        if (number == CellTable::kAbsent) continue;  // no link cell
      } else {
        if (!link_cell(i, cell)) continue;
        key_number(cell, number);
      }
      std::uint32_t& group = index->by_number[number - low];
      if (group == CellTable::kAbsent) group = static_cast<std::uint32_t>(firsts.size());
      add_member(i, group);
    }
  } else {
    CellScratch group_scratch;
    auto group_text = [&](std::uint32_t g) { return cell_at(link.child, firsts[g], link.position, group_scratch); };
    CellTable& groups = index->groups.emplace();
    // Children mostly stand together under their parent: a record with the
    // link cell of the record before it joins that record's group unhashed.
    std::string_view previous;
    std::uint32_t previous_group = CellTable::kAbsent;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!link_cell(i, cell)) continue;
      const auto next = static_cast<std::uint32_t>(firsts.size());
      const std::uint32_t group =
          previous_group != CellTable::kAbsent && cell == previous ? previous_group : groups.insert(cell, next, group_text);
      add_member(i, group);
      previous = cell;
      previous_group = group;
    }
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
  std::uint32_t group = CellTable::kAbsent;
  if (groups.numbered) {
    // Every link cell has the plain form: a key of any other form has no children.
    std::uint64_t number = 0;
    if (key_number(key, number) && number >= groups.low && number - groups.low < groups.by_number.size()) {
      group = groups.by_number[number - groups.low];
    }
  } else {
    auto group_text = [&](std::uint32_t g) {
      return cell_at(child_link.child, groups.members[groups.starts[g]], child_link.position, lookup_scratch_);
    };
    group = groups.groups->find(key, group_text);
  }
  if (group == CellTable::kAbsent) return {};
  const std::uint32_t* first = groups.members.data() + groups.starts[group];
  return {first, groups.starts[group + 1] - groups.starts[group]};
}

}  // namespace quorvil::json::exporting
