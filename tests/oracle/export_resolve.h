#pragma once
// Builds record objects with their references and child records nested.
//
// Records are identified by their first cell; references and parent links
// are followed through per-call hash indexes (first cell -> first record,
// link cell -> child records in order) built on first use, so a lookup costs
// the same whatever the table size.
//
// Followed literally, nesting never ends on a cycle and doubles at every level
// of a chain in which each record refers twice to the next. Three limits keep
// every call finite and linear in its input; none of them changes the
// document of an acyclic input that stays within them:
//
//  1. Cycles. A record already on the current resolution path (its own
//     ancestors, up to the top-level record) is not entered again: a
//     reference to it keeps the cell's own value (as for a reference that
//     finds nothing; a key of a list stays as it is), and a child record that is on the path is left out of
//     its parent's child array (no key when no child is left).
//  2. Depth. A top-level record, and a result row, is at depth 1; a nested
//     record one deeper than the object holding it. A record at depth
//     kMaxRecordDepth follows no reference (cells keep their own value) and
//     gets no children. With 63, the records of a document nest at most 127
//     JSON levels, as deep as the JSON reader accepts.
//  3. Work. Building a record object costs 1 + (1 + byte length) per cell +
//     the byte length of the keys of its paired cells + 1 per child schema of
//     its label. The budget of one call is kWorkFactor times the cost of
//     building every record of the input once (record index and result rows)
//     plus kWorkAllowance. Every object built is charged, top-level records
//     and result rows included; these are always built, while a reference or
//     child link is followed only while the work spent is below the budget.
//     Past it references keep the cell's own value and no further children
//     are added; the keys of a list are followed one by one, each only while
//     work is left. Objects are built depth first in a fixed order (top-level
//     labels in key order, records in record order, an object's keys in
//     ascending order, then its child schemas in children-index order, then
//     the result rows), so where the budget runs out is deterministic.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json_tree/value.h"
#include "oracle/export_indexes.h"

namespace quorvil::json::oracle::exporting {

inline constexpr std::uint32_t kMaxRecordDepth = 63;
inline constexpr std::uint64_t kWorkFactor = 8;
inline constexpr std::uint64_t kWorkAllowance = std::uint64_t{1} << 18;

class RecordResolver {
 public:
  explicit RecordResolver(const ExportIndexes& indexes);

  // The record object of record `index` of a label, at depth 1: null when the
  // label has no schema.
  Value resolve_record(LabelId label, std::uint32_t index);

  // A row object of the last result.
  Value resolve_row(const ast::Record& row);

  std::uint64_t work_spent() const { return spent_; }
  std::uint64_t work_budget() const { return budget_; }

 private:
  using FirstCellMap = std::unordered_map<std::string_view, std::uint32_t>;
  // Child records grouped by link cell: group g holds members[starts[g] ..
  // starts[g + 1]), in record order.
  struct LinkIndex {
    std::unordered_map<std::string_view, std::uint32_t> groups;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> members;
  };

  Value build(LabelId label, std::uint32_t index, std::uint32_t depth);
  Object fill(const Layout& layout, const ast::Record& record, std::uint32_t depth, std::size_t child_keys);
  Value cell_value(const Slot& slot, std::string_view cell, std::uint32_t depth);
  Value follow(LabelId target, std::string_view cell, std::uint32_t depth);
  // The record of `target` whose first cell is `key`, built one level deeper,
  // when there is one that may be entered.
  std::optional<Value> enter(LabelId target, std::string_view key, std::uint32_t depth);
  // The layout a record pairs its cells with: that of the schema before its
  // Data message.
  const Layout& layout_of(const LabelInfo& info, std::uint32_t index) const;
  void add_children(Object& object, const LabelInfo& info, const ast::Record& record,
                    std::uint32_t depth);

  bool may_nest(std::uint32_t depth) const { return depth < kMaxRecordDepth && spent_ < budget_; }
  std::optional<std::uint32_t> find_first(LabelId label, std::string_view cell);
  std::span<const std::uint32_t> find_children(const ChildLink& link, std::string_view key);

  std::uint64_t cost(const Layout& layout, std::size_t children, const ast::Record& record) const;
  bool on_path(LabelId label, std::uint32_t index) const {
    return on_path_[indexes_.labels[label].first_record_id + index] != 0;
  }

  const ExportIndexes& indexes_;
  std::uint64_t budget_ = 0;
  std::uint64_t spent_ = 0;
  std::vector<std::uint8_t> on_path_;  // by record id
  std::vector<std::unique_ptr<FirstCellMap>> first_cell_;  // by label, built on first lookup
  std::unordered_map<std::uint64_t, std::unique_ptr<LinkIndex>> links_;  // by (child, position)
};

}  // namespace quorvil::json::oracle::exporting
