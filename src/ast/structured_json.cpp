// Writes messages in the JSON encoding of their structured form straight into
// the output string: this runs on every parse of the C face, so no value tree
// is built in between. Keys follow the declared field order of each record.

#include "ast/structured_json.h"

#include <string_view>
#include <variant>

#include "json/writer.h"

namespace quorvil::ast {

namespace {

using namespace std::string_view_literals;

// Keys and variant names are plain ASCII with nothing to escape, so their
// quoted forms are written as literals.

void append_type(std::string& out, const DslType& type) {
  switch (type.kind) {
    case TypeKind::Int:
      out.append(R"("Int")"sv);
      return;
    case TypeKind::Str:
      out.append(R"("Str")"sv);
      return;
    case TypeKind::Float:
      out.append(R"("Float")"sv);
      return;
    case TypeKind::Any:
      out.append(R"("Any")"sv);
      return;
    case TypeKind::Reference:
      out.append(R"({"Reference":[)"sv);
      json::append_string(out, type.label);
      out.push_back(',');
      json::append_string(out, type.field);
      out.append("]}"sv);
      return;
  }
}

void append_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::append_string(out, *text);
  } else {
    out.append("null"sv);
  }
}

constexpr std::size_t kMaxRoom = std::size_t{1} << 16;

template <typename Cells>
std::size_t cells_room(const Cells& cells) {
  std::size_t room = 2 + cells.size();
  for (const auto& cell : cells) room += json::max_string_size(cell.size());
  return room;
}

template <typename Cells>
char* write_cells(char* p, const Cells& cells) {
  *p++ = '[';
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) *p++ = ',';
    first = false;
    p = json::write_string(p, cell);
  }
  *p++ = ']';
  return p;
}

// Records are most of what a parse writes: each is written at its end of
// `out` through a pointer into room made once, not cell by cell. Past
// kMaxRoom (a record of cells several kilobytes long) the room would be a
// waste and the cells are appended one by one.
template <typename Cells>
void append_cells(std::string& out, const Cells& cells) {
  const std::size_t room = cells_room(cells);
  if (room > kMaxRoom) {
    out.push_back('[');
    bool first = true;
    for (const auto& cell : cells) {
      if (!first) out.push_back(',');
      first = false;
      json::append_string(out, cell);
    }
    out.push_back(']');
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + room);
  char* p = write_cells(out.data() + start, cells);
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void append_records(std::string& out, const std::vector<Record>& records) {
  out.push_back('[');
  bool first_record = true;
  for (const Record& record : records) {
    if (!first_record) out.push_back(',');
    first_record = false;
    append_cells(out, record);
  }
  out.push_back(']');
}

void append_params(std::string& out, const std::vector<FunctionParam>& params) {
  out.push_back('[');
  bool first = true;
  for (const FunctionParam& p : params) {
    if (!first) out.push_back(',');
    first = false;
    out.append(R"({"name":)"sv);
    json::append_string(out, p.name);
    out.append(R"(,"param_type":)"sv);
    append_type(out, p.param_type);
    out.append(p.required ? R"(,"required":true})"sv : R"(,"required":false})"sv);
  }
  out.push_back(']');
}

void append_block(std::string& out, const SchemaBlock& b) {
  out.append(R"({"Schema":{"id":)"sv);
  json::append_int(out, b.id);
  out.append(R"(,"label":)"sv);
  json::append_string(out, b.label);
  out.append(R"(,"fields":[)"sv);
  bool first = true;
  for (const SchemaField& f : b.fields) {
    if (!first) out.push_back(',');
    first = false;
    out.append(R"({"name":)"sv);
    json::append_string(out, f.name);
    out.append(R"(,"field_type":)"sv);
    append_type(out, f.field_type);
    out.push_back('}');
  }
  out.append("]}}"sv);
}

void append_block(std::string& out, const DataBlock& b) {
  append_data_begin(out, b.schema_label ? &*b.schema_label : nullptr);
  bool first = true;
  for (const Record& record : b.records) {
    if (!first) out.push_back(',');
    first = false;
    append_cells(out, record);
  }
  append_data_end(out);
}

void append_block(std::string& out, const FunctionsBlock& b) {
  out.append(R"({"Functions":{"functions":[)"sv);
  bool first = true;
  for (const FunctionDef& f : b.functions) {
    if (!first) out.push_back(',');
    first = false;
    out.append(R"({"name":)"sv);
    json::append_string(out, f.name);
    out.append(R"(,"description":)"sv);
    json::append_string(out, f.description);
    out.append(R"(,"inputs":)"sv);
    append_params(out, f.inputs);
    out.append(R"(,"outputs":)"sv);
    append_params(out, f.outputs);
    out.push_back('}');
  }
  out.append("]}}"sv);
}

void append_block(std::string& out, const CallBlock& b) {
  out.append(R"({"Call":{"function_name":)"sv);
  json::append_string(out, b.function_name);
  out.append(R"(,"arguments":[)"sv);
  bool first = true;
  for (const auto& [key, value] : b.arguments) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('[');
    json::append_string(out, key);
    out.push_back(',');
    json::append_string(out, value);
    out.push_back(']');
  }
  out.append("]}}"sv);
}

void append_block(std::string& out, const ResultBlock& b) {
  out.append(R"({"Result":{"output_schema":)"sv);
  append_params(out, b.output_schema);
  out.append(R"(,"records":)"sv);
  append_records(out, b.records);
  out.append(b.status == ResultStatus::Success ? R"(,"status":"Success","error_message":)"sv
                                               : R"(,"status":"Error","error_message":)"sv);
  append_optional_string(out, b.error_message);
  out.append("}}"sv);
}

}  // namespace

void append_messages_json(std::string& out, const std::vector<AgentMessage>& messages) {
  out.push_back('[');
  bool first = true;
  for (const AgentMessage& message : messages) {
    if (!first) out.push_back(',');
    first = false;
    append_message_json(out, message);
  }
  out.push_back(']');
}

void append_message_json(std::string& out, const AgentMessage& message) {
  std::visit([&out](const auto& block) { append_block(out, block); }, message);
}

void append_data_begin(std::string& out, const std::string* schema_label) {
  out.append(R"({"Data":{"schema_label":)"sv);
  if (schema_label != nullptr) {
    json::append_string(out, *schema_label);
  } else {
    out.append("null"sv);
  }
  out.append(R"(,"records":[)"sv);
}

void append_record(std::string& out, std::span<const std::string_view> cells, bool first) {
  if (!first) out.push_back(',');
  append_cells(out, cells);
}

std::size_t record_room(std::span<const std::string_view> cells) { return 1 + cells_room(cells); }

char* write_record(char* out, std::span<const std::string_view> cells, bool first) {
  if (!first) *out++ = ',';
  return write_cells(out, cells);
}

void append_data_end(std::string& out) { out.append("]}}"sv); }

}  // namespace quorvil::ast
