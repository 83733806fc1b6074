#pragma once
// What the export needs to nest records: lookups by first cell and by link
// cell, the current resolution path, and the work budget.
//
// Records are identified by their first cell; references and parent links
// are followed through per-call hash tables (first cell -> first record,
// link cell -> child records in order) built on first use, so a lookup costs
// the same whatever the table size. A reference cell that names no record
// and holds a list of keys (export_cells.h) follows each key in turn, as
// its own reference one level deeper.
//
// Followed literally, nesting never ends on a cycle and doubles at every level
// of a chain in which each record refers twice to the next. Three limits keep
// every call finite and linear in its input; none of them changes the
// document of an acyclic input that stays within them:
//
//  1. Cycles. A record already on the current resolution path (its own
//     ancestors, up to the top-level record) is not entered again: a
//     reference to it keeps the cell's own value (as for a reference that
//     finds nothing; a key in a list stays as it stands), and a child record
//     that is on the path is left out of its parent's child array (no key
//     when no child is left).
//  2. Depth. A top-level record, and a result row, is at depth 1; a nested
//     record one deeper than the object holding it. A record at depth
//     kMaxRecordDepth follows no reference (cells keep their own value) and
//     gets no children. With 63, the records of a document nest at most 127
//     JSON levels, as deep as the JSON reader accepts.
//  3. Work. Writing a record object costs 1 + (1 + byte length) per cell +
//     the byte length of the keys of its paired cells + 1 per child schema of
//     its label. The budget of one call is kWorkFactor times the cost of
//     writing every record of the input once (record index and result rows)
//     plus kWorkAllowance. Every object written is charged when it is begun,
//     top-level records and result rows included; these are always written,
//     while a reference or child link is followed only while the work spent
//     is below the budget. Past it references keep the cell's own value and
//     no further children are added (a child array is written only when its
//     first child is); each key of a list is followed only while work is
//     left, the rest stay as they stand. Reading a list, looking its keys up
//     and writing the keys that stay cost at most a few times the bytes of
//     its cell, which the record holding it was charged. Objects are charged
//     in the order the document is written, depth first: the root's keys in
//     byte order (labels, "call", "functions", "result"), records in record
//     order, and within an object its keys in byte order, child arrays among
//     the fields, the keys of a list in list order; a field whose key a child
//     array replaces is not written and costs nothing. So where the budget
//     runs out is deterministic, and a document whose writing never reaches
//     the budget is the same whatever the order.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "json/cell_table.h"
#include "json/export_indexes.h"

namespace quorvil::json::exporting {

inline constexpr std::uint32_t kMaxRecordDepth = 63;
inline constexpr std::uint64_t kWorkFactor = 8;
inline constexpr std::uint64_t kWorkAllowance = std::uint64_t{1} << 18;

class Resolution {
 public:
  explicit Resolution(const ExportIndexes& indexes);

  // The work of writing one record object with `children` child schemas,
  // whose paired cells have keys of `key_bytes` bytes: what does not depend
  // on the cells' bytes, then all of it.
  static std::uint64_t shape_cost(std::uint64_t key_bytes, std::size_t children, std::size_t cells) {
    return 1 + children + cells + key_bytes;
  }
  static std::uint64_t cost(std::uint64_t key_bytes, std::size_t children, Cells record) {
    std::uint64_t total = shape_cost(key_bytes, children, record.size());
    for (std::string_view cell : record) total += cell.size();
    return total;
  }

  void charge(std::uint64_t work) { spent_ += work; }
  bool budget_left() const { return spent_ < budget_; }
  bool may_nest(std::uint32_t depth) const { return depth < kMaxRecordDepth && spent_ < budget_; }
  std::uint64_t work_spent() const { return spent_; }
  std::uint64_t work_budget() const { return budget_; }

  // About the size of the document's JSON text when every record is written
  // once: the work of a record object counts its keys and cells; each cell
  // adds its quotes, colon and comma on top.
  std::uint64_t text_estimate() const { return plain_ + 4 * cells_ + 64; }

  bool on_path(LabelId label, std::uint32_t index) const { return on_path_[record_id(label, index)] != 0; }
  void set_on_path(LabelId label, std::uint32_t index, bool on) {
    on_path_[record_id(label, index)] = on ? 1 : 0;
  }

  // The index of the first record of `label` whose first cell is `cell`, or
  // CellTable::kAbsent.
  std::uint32_t find_first(LabelId label, std::string_view cell);

  // The records of the child schema of `link` whose link cell is `key`, in
  // record order; `link` is an entry of the children of `parent`. Valid
  // until the next lookup at the same `depth`.
  std::span<const std::uint32_t> find_children(LabelId parent, std::uint32_t link, std::string_view key,
                                               std::uint32_t depth);

 private:
  // Child records grouped by link cell: group g holds members[starts[g] ..
  // starts[g + 1]), in record order; its link cell is that of its first
  // member, which is the text the table finds g by. When every link cell is
  // a number (NumberKeys) in a range no wider than the records, the group of
  // number n is by_number[n - low] instead, and the table is left empty.
  struct LinkIndex {
    std::optional<CellTable> groups;
    std::vector<std::uint32_t> by_number;
    std::uint64_t low = 0;
    bool numbered = false;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> members;
  };

  // The first records of a label by first cell. Records are most often
  // numbered in order (the import numbers them so): when the first cells
  // are the numbers base, base + 1, ... record by record, record i is found
  // by its number alone, with no table and no hashing.
  struct FirstCells {
    bool numbered = false;
    std::uint64_t base = 0;
    std::optional<CellTable> table;
  };

  // A label of at most this many records is looked up by reading its
  // records in turn rather than through a table: many labels of a record or
  // two then cost no table each.
  static constexpr std::uint32_t kScanRecords = 8;

  std::size_t record_id(LabelId label, std::uint32_t index) const {
    return indexes_.input.labels[label].first_record + index;
  }
  // Cell `position` of a record without cutting its line again; false when
  // the record has no such cell (`found` empty) or must be cut again.
  bool stored_cell(const RecordRef& record, std::uint32_t position, std::string_view& found) const;
  std::unique_ptr<FirstCells> make_first_cells(LabelId label) const;
  std::unique_ptr<LinkIndex> make_link_index(const ChildLink& link) const;
  // Cell `position` of record `index` of `label`; `scratch` holds it when
  // the record is cut from its line again.
  std::string_view cell_at(LabelId label, std::uint32_t index, std::uint32_t position, CellScratch& scratch) const;

  const ExportIndexes& indexes_;
  std::uint64_t budget_ = 0;
  std::uint64_t spent_ = 0;
  std::uint64_t plain_ = 0;  // the work of writing every record and row once
  std::uint64_t cells_ = 0;  // of every record and row
  std::vector<std::uint8_t> on_path_;                    // by record id
  // By label, built on first lookup of a label of more than kScanRecords
  // records (or one cut again from its line): each distinct first cell with
  // the index of the first record that has it, which is also the way back to
  // the cell's text.
  std::vector<std::unique_ptr<FirstCells>> first_cell_;
  // By child link (ExportIndexes::links), built likewise.
  std::vector<std::unique_ptr<LinkIndex>> links_;
  // The children found by reading records in turn, by depth.
  std::vector<std::vector<std::uint32_t>> found_;
  // The link cells of groups looked up, when cut from their lines again.
  CellScratch lookup_scratch_;
};

}  // namespace quorvil::json::exporting
