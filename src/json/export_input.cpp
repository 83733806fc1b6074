#include "json/export_input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <variant>

namespace quorvil::json::exporting {

LabelId ExportInput::intern(std::string_view name) {
  auto [it, inserted] = label_ids_.try_emplace(name, static_cast<LabelId>(labels.size()));
  if (inserted) labels.push_back(InputLabel{name, nullptr, false, 0, 0, 0, {}});
  return it->second;
}

void ExportInput::add_schema(const ast::SchemaBlock& schema) {
  labels[intern(schema.label)].schema = &schema;
  any_schema = true;
}

void ExportInput::begin_data(LabelId label) {
  InputLabel& info = labels[label];
  info.in_record_index = true;
  // An empty data block leaves a run that the next one replaces.
  if (!info.runs.empty() && info.runs.back().first == info.record_count) info.runs.pop_back();
  if (info.runs.empty() || info.runs.back().schema != info.schema) {
    info.runs.push_back(SchemaRun{info.record_count, info.schema});
  }
}

void ExportInput::add_record(LabelId label, Cells record, std::string_view line) {
  std::uint64_t bytes = 0;
  for (std::string_view cell : record) bytes += cell.size();
  labels[label].cell_bytes += bytes;
  ++labels[label].record_count;
  const auto count = static_cast<std::uint32_t>(record.size());
  if (line.data() != nullptr) {
    if (line.size() > std::numeric_limits<std::uint16_t>::max()) {
      records.push_back(RecordRef{line.data(), line.size() | RecordRef::kCutAgain, count, label});
      return;
    }
    records.push_back(RecordRef{line.data(), spans.size(), count, label});
    for (std::string_view cell : record) {
      // A "_" cell is the empty view with no place in the line.
      const auto start = static_cast<std::uint16_t>(cell.data() == nullptr ? 0 : cell.data() - line.data());
      spans.push_back(CellSpan{start, static_cast<std::uint16_t>(cell.size())});
    }
    return;
  }
  records.push_back(RecordRef{nullptr, cells.size(), count, label});
  cells.insert(cells.end(), record.begin(), record.end());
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

namespace {

// Records read before any schema of their label pair with its last one, as
// do all records when every run has that schema.
void settle_runs(InputLabel& info) {
  std::vector<SchemaRun>& runs = info.runs;
  std::size_t kept = 0;
  for (SchemaRun run : runs) {
    if (run.schema == nullptr) run.schema = info.schema;
    if (kept > 0 && runs[kept - 1].schema == run.schema) continue;
    runs[kept++] = run;
  }
  runs.resize(kept);
  if (runs.size() == 1 && runs.front().schema == info.schema) runs.clear();
}

}  // namespace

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
  for (InputLabel& info : labels) settle_runs(info);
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
// has separators. Plain counting loops, which the compiler turns into vector
// compares.
struct TextShape {
  std::size_t lines = 0;
  std::size_t separators = 0;
};

TextShape shape_of(std::string_view text) {
  TextShape shape;
  // Byte-wide counts over blocks of 255 bytes keep the compares in vector
  // registers; only the block totals are widened.
  for (std::size_t at = 0; at < text.size(); at += 255) {
    const std::string_view block = text.substr(at, 255);
    std::uint8_t lines = 0;
    std::uint8_t separators = 0;
    for (const char c : block) {
      lines = static_cast<std::uint8_t>(lines + (c == '\n'));
      separators = static_cast<std::uint8_t>(separators + (c == '|'));
    }
    shape.lines += lines;
    shape.separators += separators;
  }
  return shape;
}

}  // namespace

ExportCollector::ExportCollector(std::string_view text) {
  const TextShape shape = shape_of(text);
  const std::size_t records = std::min(shape.lines, text.size() / 2) + 1;
  input_.records.reserve(records);
  input_.spans.reserve(records + shape.separators);
}

void ExportCollector::message(ast::AgentMessage&& message) {
  switch (ast::kind_of(message)) {
    case ast::MessageKind::Data:
      return;  // data arrives row by row
    case ast::MessageKind::Schema:
      input_.add_schema(std::get<ast::SchemaBlock>(kept_.emplace_back(std::move(message))));
      return;
    case ast::MessageKind::Functions:
      for (const auto& function : std::get<ast::FunctionsBlock>(kept_.emplace_back(std::move(message))).functions) {
        input_.functions.push_back(&function);
      }
      return;
    case ast::MessageKind::Call:
      input_.last_call = &std::get<ast::CallBlock>(kept_.emplace_back(std::move(message)));
      return;
    case ast::MessageKind::Result:
      input_.set_result(std::get<ast::ResultBlock>(kept_.emplace_back(std::move(message))));
      return;
  }
}

void ExportCollector::data_begin(const std::string* schema_label) {
  data_label_ = kNoLabel;
  if (schema_label == nullptr) return;
  // The parser hands over the label of the schema it delivered last, whose
  // kept copy already named the label.
  data_label_ = input_.find(*schema_label);
  if (data_label_ == kNoLabel) {
    kept_.emplace_back(ast::DataBlock{*schema_label, {}});
    data_label_ = input_.intern(*std::get<ast::DataBlock>(kept_.back()).schema_label);
  }
  input_.begin_data(data_label_);
}

void ExportCollector::data_row(std::string_view line, std::span<const std::string_view> cells) {
  // The line of a row is never null: the parser hands out views of the text.
  if (data_label_ != kNoLabel) input_.add_record(data_label_, cells, line);
}

ExportInput& ExportCollector::finish() {
  input_.finish();
  return input_;
}

}  // namespace quorvil::json::exporting
