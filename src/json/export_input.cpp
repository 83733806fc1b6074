#include "json/export_input.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <limits>
#include <utility>
#include <variant>

namespace quorvil::json::exporting {

namespace {

// Gives back the room of a table beyond an eighth of its size, by a copy.
template <typename T>
void fit(std::vector<T>& table) {
  if (table.capacity() - table.size() > table.size() / 8 + 64) table.shrink_to_fit();
}

}  // namespace

LabelId ExportInput::intern(std::string_view name) {
  const auto next = static_cast<std::uint32_t>(labels.size());
  const std::uint32_t number = label_ids_.insert(name, next, label_name());
  if (number == next) labels.push_back(InputLabel{name});
  return number;
}

void ExportInput::begin_schema(std::size_t field_count) {
  schemas.push_back(InputSchema{static_cast<std::uint32_t>(fields.size()), static_cast<std::uint32_t>(field_count),
                                static_cast<std::uint32_t>(targets.size())});
  // Room for a wide schema at once, without the slack of growing to it.
  const std::size_t needed = fields.size() + field_count;
  if (needed > fields.capacity()) fields.reserve(std::max(fields.capacity() + fields.capacity() / 2, needed));
}

void ExportInput::end_schema(std::string_view label) {
  const LabelId id = find(label);
  labels[id != kNoLabel ? id : intern(label)].schema = static_cast<SchemaId>(schemas.size() - 1);
  any_schema = true;
}

void ExportInput::add_schema(const ast::SchemaBlock& schema) {
  begin_schema(schema.fields.size());
  for (const auto& field : schema.fields) add_field(field.name, field.field_type.kind, field.field_type.label);
  end_schema(schema.label);
}

void ExportInput::begin_data(LabelId label) {
  InputLabel& info = labels[label];
  info.in_record_index = true;
  // An empty data block leaves a run that the next one replaces.
  std::uint32_t last = info.first_run;
  if (last != InputLabel::kNoRun && collected_runs_[last].run.first == info.record_count) {
    // The emptied entry is left in place, out of the label's chain.
    last = collected_runs_[last].before;
    info.first_run = last;
  }
  if (last == InputLabel::kNoRun || collected_runs_[last].run.schema != info.schema) {
    info.first_run = static_cast<std::uint32_t>(collected_runs_.size());
    collected_runs_.push_back(CollectedRun{SchemaRun{info.record_count, info.schema}, label, last});
  }
}

void ExportInput::add_record(LabelId label, Cells record, std::string_view line) {
  std::uint64_t bytes = 0;
  for (std::string_view cell : record) bytes += cell.size();
  cell_bytes += bytes;
  ++labels[label].record_count;
  const auto count = static_cast<std::uint32_t>(record.size());
  if (line.data() != nullptr) {
    if (line.size() > kMaxSpannedLine) {
      records.push_back(RecordRef{line.data(), line.size() | RecordRef::kCutAgain, count, label});
      return;
    }
    records.push_back(RecordRef{line.data(), spans.size(), count, label});
    for (std::string_view cell : record) spans.push_back(span_of(line.data(), cell));
    return;
  }
  records.push_back(RecordRef{nullptr, cells.size(), count, label});
  cells.insert(cells.end(), record.begin(), record.end());
}

std::size_t ExportInput::add_line(LabelId label, std::string_view line) {
  ++labels[label].record_count;
  const std::size_t at = spans.size();
  const char* const start = line.data();
  std::uint64_t bytes = 0;
  parser::cut_cells(line, [&](std::string_view cell) {
    bytes += cell.size();
    spans.push_back(span_of(start, cell));
  });
  cell_bytes += bytes;
  const std::size_t count = spans.size() - at;
  records.push_back(RecordRef{start, at, static_cast<std::uint32_t>(count), label});
  return count;
}

std::string_view ExportInput::first_cell(const RecordRef& record) const {
  if (record.count == 0) return {};
  if (record.line == nullptr) return cells[record.at];
  if ((record.at & RecordRef::kCutAgain) != 0) {
    return parser::first_cell(std::string_view(record.line, record.at & ~RecordRef::kCutAgain));
  }
  const CellSpan span = spans[record.at];
  return std::string_view(record.line + span.start, span.size);
}

void ExportInput::set_result(const ast::ResultBlock& result) { last_result = &result; }

// Records read before any schema of their label pair with its last one, as
// do all records when every run has that schema. The runs of each label,
// taken from their chains, go into `runs` label by label; a label keeps none
// when one schema pairs with all its records.
void ExportInput::settle_runs() {
  std::vector<SchemaRun> chain;
  for (InputLabel& info : labels) {
    chain.clear();
    for (std::uint32_t at = info.first_run; at != InputLabel::kNoRun; at = collected_runs_[at].before) {
      chain.push_back(collected_runs_[at].run);
    }
    info.first_run = static_cast<std::uint32_t>(runs.size());
    info.run_count = 0;
    std::size_t kept = runs.size();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      SchemaRun run = *it;
      if (run.schema == kNoSchema) run.schema = info.schema;
      if (kept > info.first_run && runs[kept - 1].schema == run.schema) continue;
      runs.push_back(run);
      ++kept;
    }
    info.run_count = static_cast<std::uint32_t>(runs.size() - info.first_run);
    if (info.run_count == 1 && runs.back().schema == info.schema) {
      runs.pop_back();
      info.run_count = 0;
    }
  }
  collected_runs_ = std::vector<CollectedRun>();  // "= {}" would keep the room
}

void ExportInput::finish() {
  // Data blocks of one label usually stand together: then the records are
  // grouped already and only the ranges are set.
  std::vector<bool> seen(labels.size(), false);
  bool grouped = true;
  for (std::size_t i = 0; i < records.size() && grouped; ++i) {
    const LabelId label = records[i].label;
    if (i > 0 && records[i - 1].label == label) continue;
    grouped = !seen[label];
    seen[label] = true;
  }
  seen = std::vector<bool>();
  settle_runs();
  std::uint32_t next = 0;
  if (grouped) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i == 0 || records[i - 1].label != records[i].label) {
        labels[records[i].label].first_record = static_cast<std::uint32_t>(i);
      }
    }
  } else {
    // A stable counting sort by label keeps message order within a label.
    std::vector<std::uint32_t> at(labels.size());
    for (LabelId id = 0; id < labels.size(); ++id) {
      labels[id].first_record = next;
      at[id] = next;
      next += labels[id].record_count;
    }
    std::vector<RecordRef> sorted(records.size());
    for (const RecordRef& record : records) sorted[at[record.label]++] = record;
    records = std::move(sorted);
  }
  if (last_result != nullptr) {
    result_rows.reserve(last_result->records.size());
    for (const auto& row : last_result->records) {
      result_rows.push_back(RecordRef{nullptr, cells.size(), static_cast<std::uint32_t>(row.size()), kNoLabel});
      for (const auto& cell : row) cells.emplace_back(cell);
    }
  }
  // The tables stay as they are through the whole writing: room reserved
  // for lines that were no records, or left by growing, is given back.
  fit(labels);
  fit(records);
  fit(spans);
  fit(schemas);
  fit(fields);
  fit(targets);
}

ExportInput collect_messages(const std::vector<ast::AgentMessage>& messages) {
  ExportInput input;
  std::vector<std::string_view> views;
  for (const auto& message : messages) {
    if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
      input.add_schema(*schema);
    } else if (const auto* data = std::get_if<ast::DataBlock>(&message)) {
      if (!data->schema_label) continue;
      const LabelId label = input.intern(*data->schema_label);
      input.begin_data(label);
      for (const auto& record : data->records) {
        views.assign(record.begin(), record.end());
        input.add_record(label, views);
      }
    } else if (const auto* functions = std::get_if<ast::FunctionsBlock>(&message)) {
      for (const auto& function : functions->functions) input.functions.push_back(&function);
    } else if (const auto* call = std::get_if<ast::CallBlock>(&message)) {
      input.last_call = call;
    } else if (const auto* result = std::get_if<ast::ResultBlock>(&message)) {
      input.set_result(*result);
    }
  }
  input.finish();
  return input;
}

namespace {

// A text holds at most one record per line, and a record line takes at least
// two bytes (a cell and its line feed); a record has one cell more than it
// has separators. A line that opens with "[" is a block header and an empty
// line ends a block: neither is a record, so they are not counted (a text of
// many small blocks has several such lines per record). Plain counting loops,
// which the compiler turns into vector compares.
struct TextShape {
  std::size_t lines = 0;
  std::size_t separators = 0;
  std::size_t not_records = 0;  // lines after a line feed that open with "[" or are empty
};

TextShape shape_of(std::string_view text) {
  TextShape shape;
  const char* bytes = text.data();
  // Byte-wide counts over blocks of 255 bytes keep the compares in vector
  // registers; only the block totals are widened.
  // Each byte is looked at with the one after it; the last byte, which has
  // none, is counted on its own.
  const std::size_t paired = text.empty() ? 0 : text.size() - 1;
  for (std::size_t at = 0; at < paired; at += 255) {
    const std::size_t end = std::min(paired, at + 255);
    std::uint8_t lines = 0;
    std::uint8_t separators = 0;
    std::uint8_t not_records = 0;
    for (std::size_t i = at; i < end; ++i) {
      const bool line_feed = bytes[i] == '\n';
      const char next = bytes[i + 1];
      lines = static_cast<std::uint8_t>(lines + line_feed);
      separators = static_cast<std::uint8_t>(separators + (bytes[i] == '|'));
      not_records = static_cast<std::uint8_t>(not_records + (line_feed & ((next == '[') | (next == '\n'))));
    }
    shape.lines += lines;
    shape.separators += separators;
    shape.not_records += not_records;
  }
  if (!text.empty()) {
    shape.lines += text.back() == '\n';
    shape.separators += text.back() == '|';
  }
  return shape;
}

}  // namespace

ExportCollector::ExportCollector(std::string_view text) : BlockSink(true) {
  const TextShape shape = shape_of(text);
  const std::size_t records = std::min(shape.lines - shape.not_records, text.size() / 2) + 1;
  input_.records.reserve(records);
  input_.spans.reserve(records + shape.separators);
}

void ExportCollector::message(ast::AgentMessage&& message) {
  switch (ast::kind_of(message)) {
    case ast::MessageKind::Data:
      return;  // data arrives row by row
    case ast::MessageKind::Schema:
      // Schemas come through schema(); this is not reached.
      return;
    case ast::MessageKind::Functions:
      for (const auto& function : functions_.emplace_back(std::get<ast::FunctionsBlock>(std::move(message))).functions) {
        input_.functions.push_back(&function);
      }
      return;
    case ast::MessageKind::Call:
      input_.last_call = &call_.emplace(std::get<ast::CallBlock>(std::move(message)));
      return;
    case ast::MessageKind::Result:
      input_.set_result(result_.emplace(std::get<ast::ResultBlock>(std::move(message))));
      return;
  }
}

void ExportCollector::schema(const parser::SchemaText& schema) {
  input_.begin_schema(schema.field_count);
  schema.each_field([&](std::string_view name, const parser::TypeView& type) {
    input_.add_field(name, type.kind, type.label);
  });
  input_.end_schema(schema.label);
}

void ExportCollector::data_begin(const std::string* schema_label) {
  data_label_ = kNoLabel;
  if (schema_label == nullptr) return;
  // The parser hands over the label of the schema it delivered last, which
  // is interned already.
  data_label_ = input_.find(*schema_label);
  if (data_label_ == kNoLabel) data_label_ = input_.intern(names_.keep(*schema_label));
  input_.begin_data(data_label_);
}

void ExportCollector::data_row(std::string_view line, std::span<const std::string_view> cells) {
  // The line of a row is never null: the parser hands out views of the text.
  if (data_label_ != kNoLabel) input_.add_record(data_label_, cells, line);
}

std::size_t ExportCollector::data_line(std::string_view line, std::size_t width) {
  // Most rows are cut once, straight into their spans.
  if (data_label_ != kNoLabel && line.size() <= ExportInput::kMaxSpannedLine) return input_.add_line(data_label_, line);
  // A row of a block without a schema is not kept: only its cells are counted.
  if (data_label_ == kNoLabel) return static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) + 1;
  // A row too long for spans is cut into views, with room for the schema's
  // width made at once: such a row may have very many cells.
  cells_.reserve(width);
  parser::cut_record(line, cells_);
  data_row(line, cells_);
  return cells_.size();
}

ExportInput& ExportCollector::finish() {
  cells_ = std::vector<std::string_view>();  // "= {}" would keep the room
  input_.finish();
  return input_;
}

}  // namespace quorvil::json::exporting
