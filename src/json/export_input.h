#pragma once
// What the JSON export reads: the blocks of one text with every record kept
// as views, no record copied. Filled either straight from the parser
// (ExportCollector, a parser::BlockSink) or from a message list. Records from
// the parser are kept as their lines with where each cell sits in the line,
// four bytes a cell (a view would take sixteen); a line too long for 16-bit
// offsets is cut into cells again whenever it is read. Records from messages
// keep views of their cells. Either way the views must outlive the input.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/name_store.h"
#include "json/cell_table.h"
#include "parser/parser.h"
#include "parser/record_reader.h"

namespace quorvil::json::exporting {

using LabelId = std::uint32_t;
inline constexpr LabelId kNoLabel = static_cast<LabelId>(-1);

using Cells = std::span<const std::string_view>;

struct CellSpan {
  std::uint16_t start = 0;
  std::uint16_t size = 0;
};

// Where `cell`, a view into the line at `line`, sits in it; a "_" cell is
// the empty view with no place in the line.
inline CellSpan span_of(const char* line, std::string_view cell) {
  return CellSpan{static_cast<std::uint16_t>(cell.data() == nullptr ? 0 : cell.data() - line),
                  static_cast<std::uint16_t>(cell.size())};
}

struct RecordRef {
  // Set in `at` when the record is cut from its line again.
  static constexpr std::size_t kCutAgain = std::size_t{1} << (8 * sizeof(std::size_t) - 1);

  const char* line = nullptr;  // null when the cells are stored as views
  // Views: the index of the first in `cells`; a line: the index of the first
  // of its spans in `spans`, or the line's size | kCutAgain.
  std::size_t at = 0;
  std::uint32_t count = 0;  // cells
  LabelId label = kNoLabel;
};

// Room for the cells of records cut from their lines.
using CellScratch = std::vector<std::string_view>;

using SchemaId = std::uint32_t;
inline constexpr SchemaId kNoSchema = static_cast<SchemaId>(-1);

// A field of a schema block, as much of it as the export reads: its name
// (a view, its size sharing a word with the kind) and its type's kind; the
// labels that reference fields name are kept apart (ExportInput::targets),
// since few fields have one. Sixteen bytes, however long the name.
struct InputField {
  InputField() = default;
  InputField(std::string_view name, ast::TypeKind kind)
      : name_data(name.data()), size_and_kind((std::uint64_t{name.size()} << 3) | static_cast<std::uint8_t>(kind)) {}

  std::string_view name() const { return {name_data, static_cast<std::size_t>(size_and_kind >> 3)}; }
  ast::TypeKind kind() const { return static_cast<ast::TypeKind>(size_and_kind & 7); }

  const char* name_data = nullptr;
  std::uint64_t size_and_kind = 0;  // the name's size, then three bits of kind
};

// A schema block: its fields are fields[first_field, + field_count), and the
// labels its reference fields name, in field order, targets[first_target, ...).
struct InputSchema {
  std::uint32_t first_field = 0;
  std::uint32_t field_count = 0;
  std::uint32_t first_target = 0;
};

// The schema block a stretch of a label's records was read with: its records
// from `first` up to the next stretch's first.
struct SchemaRun {
  std::uint32_t first = 0;
  SchemaId schema = kNoSchema;
};

struct InputLabel {
  std::string_view name;
  SchemaId schema = kNoSchema;               // the last schema with this label
  std::uint32_t first_record = 0;            // its records: records[first_record, + record_count)
  std::uint32_t record_count = 0;
  // After finish(): runs[first_run, + run_count), none when every record pairs
  // its cells with the last schema; otherwise the stretches in record order,
  // the first at 0. A data block pairs its records with the schema of its
  // label that stood before it, or with the last one when none did. While
  // collecting, first_run is the label's last entry in the collected runs.
  std::uint32_t first_run = kNoRun;
  std::uint32_t run_count = 0;
  bool in_record_index = false;              // some data block carries the label

  static constexpr std::uint32_t kNoRun = static_cast<std::uint32_t>(-1);
};

class ExportInput {
 public:
  std::vector<InputLabel> labels;  // numbered in order of first appearance
  // After finish(): grouped by label, each label's records in message order.
  std::vector<RecordRef> records;
  std::vector<std::string_view> cells;  // of the records that keep theirs
  std::vector<CellSpan> spans;          // of records kept as lines
  std::vector<InputSchema> schemas;     // by SchemaId
  std::vector<InputField> fields;       // of all schemas, schema by schema
  std::vector<std::string_view> targets;  // labels that reference fields name, schema by schema
  std::vector<SchemaRun> runs;          // after finish(): by label (InputLabel::first_run)

  std::vector<const ast::FunctionDef*> functions;
  const ast::CallBlock* last_call = nullptr;
  const ast::ResultBlock* last_result = nullptr;
  std::vector<RecordRef> result_rows;  // of last_result, cells stored
  std::uint64_t cell_bytes = 0;        // of all records, for the work budget
  bool any_schema = false;

  const RecordRef& record(LabelId label, std::uint32_t index) const {
    return records[labels[label].first_record + index];
  }
  std::span<const InputField> fields_of(SchemaId schema) const {
    return {fields.data() + schemas[schema].first_field, schemas[schema].field_count};
  }
  std::span<const SchemaRun> runs_of(LabelId label) const {
    const InputLabel& info = labels[label];
    return info.run_count == 0 ? std::span<const SchemaRun>() : std::span(runs.data() + info.first_run, info.run_count);
  }
  // The cells of a record; `scratch` holds them when they are cut from the
  // line, until its next use.
  Cells cells_of(const RecordRef& record, CellScratch& scratch) const {
    if (record.line == nullptr) return {cells.data() + record.at, record.count};
    if ((record.at & RecordRef::kCutAgain) != 0) {
      // Room for every cell at once: a line this long may have very many.
      scratch.reserve(record.count);
      parser::cut_record(std::string_view(record.line, record.at & ~RecordRef::kCutAgain), scratch);
      return scratch;
    }
    // Locals, not the record's members: the stores into the scratch could
    // alias those, which would have them read again for every cell.
    const std::uint32_t count = record.count;
    const char* const line = record.line;
    const CellSpan* const span = spans.data() + record.at;
    scratch.resize(count);
    std::string_view* const out = scratch.data();
    for (std::uint32_t i = 0; i < count; ++i) out[i] = std::string_view(line + span[i].start, span[i].size);
    return scratch;
  }
  // Its first cell, or the empty view when it has none.
  std::string_view first_cell(const RecordRef& record) const;
  LabelId find(std::string_view name) const {
    const std::uint32_t number = label_ids_.find(name, label_name());
    return number == CellTable::kAbsent ? kNoLabel : number;
  }

  // Building. Names must outlive the input.
  LabelId intern(std::string_view name);
  // A schema block of `label`: begin_schema, then each field in order, then
  // end_schema. `target` is the label a reference field names.
  void begin_schema(std::size_t field_count);
  void add_field(std::string_view name, ast::TypeKind kind, std::string_view target = {}) {
    fields.emplace_back(name, kind);
    if (kind == ast::TypeKind::Reference) targets.push_back(target);
  }
  void end_schema(std::string_view label);
  void add_schema(const ast::SchemaBlock& schema);
  // A data block of `label` begins: its records pair with the label's schema
  // as it stands now.
  void begin_data(LabelId label);
  // Lines longer than this keep no spans: they are cut again when read.
  static constexpr std::size_t kMaxSpannedLine = std::numeric_limits<std::uint16_t>::max();
  // A record with its cells stored, or (`line` given) kept as its line.
  void add_record(LabelId label, Cells cells, std::string_view line = {});
  // A record kept as its line, of at most kMaxSpannedLine bytes, cut here
  // straight into its spans; returns its number of cells.
  std::size_t add_line(LabelId label, std::string_view line);
  void set_result(const ast::ResultBlock& result);
  // Groups the records and the runs by label; call once, after the last block.
  void finish();

 private:
  // A run while collecting, with the label's run before it.
  struct CollectedRun {
    SchemaRun run;
    LabelId label = kNoLabel;
    std::uint32_t before = InputLabel::kNoRun;
  };
  void settle_runs();

  // The text the label table finds a label by.
  struct LabelName {
    const ExportInput* input;
    std::string_view operator()(std::uint32_t label) const { return input->labels[label].name; }
  };
  LabelName label_name() const { return LabelName{this}; }

  // Keyed by the process's secret: the names come from the text. Numbers
  // them in order of first appearance, which is the LabelId.
  CellTable label_ids_;
  std::vector<CollectedRun> collected_runs_;
};

// The input of a message list, whose strings the views point into.
ExportInput collect_messages(const std::vector<ast::AgentMessage>& messages);

// Fills an input from the parser's blocks. Of schema blocks only their
// names and types are kept, as views into the text, of calls and results the
// last; functions blocks are kept whole. Data rows stay views into the parsed
// text, which must outlive the input.
class ExportCollector final : public parser::BlockSink {
 public:
  // Makes room for the records and cells the text can hold, so that the
  // tables are allocated once instead of growing by copies.
  explicit ExportCollector(std::string_view text);

  void message(ast::AgentMessage&& message) override;
  void schema(const parser::SchemaText& schema) override;
  void data_begin(const std::string* schema_label) override;
  void data_row(std::string_view line, std::span<const std::string_view> cells) override;
  std::size_t data_line(std::string_view line, std::size_t width) override;
  void data_end() override {}

  // The input, once the parse has succeeded.
  ExportInput& finish();

 private:
  ExportInput input_;
  NameStore names_;
  // Never moves its elements, so views of their strings stay valid.
  std::deque<ast::FunctionsBlock> functions_;
  std::optional<ast::CallBlock> call_;
  std::optional<ast::ResultBlock> result_;
  LabelId data_label_ = kNoLabel;
  std::vector<std::string_view> cells_;  // a row cut into views, when it is
};

}  // namespace quorvil::json::exporting
