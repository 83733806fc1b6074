#include "serializer/serializer.h"

#include <cassert>
#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "core/text.h"
#include "serializer/cells.h"

namespace quorvil::serializer {

namespace {

using namespace std::string_view_literals;

// ---- Exact output size, so that the text is written into one allocation.

std::size_t type_size(const ast::DslType& type) {
  if (type.kind == ast::TypeKind::Reference) return 2 + type.label.size() + type.field.size();
  return ast::type_word(type.kind).size();
}

// name ":" type ["*"], joined with "|".
std::size_t params_size(const std::vector<ast::FunctionParam>& params, bool with_required) {
  std::size_t n = params.empty() ? 0 : params.size() - 1;
  for (const auto& p : params) {
    n += p.name.size() + 1 + type_size(p.param_type);
    if (with_required && p.required) ++n;
  }
  return n;
}

// What the size pass learns for the write pass: each cell is scanned once.
struct Plan {
  bool cells_as_is = true;  // no cell of the message is written as a literal
};

// One line per record: cells joined with "|", each as cells.h writes it.
std::size_t records_size(const std::vector<ast::Record>& records, Plan& plan) {
  std::size_t n = 0;
  for (const auto& record : records) {
    n += record.size();  // the separators plus the line feed
    if (record.empty()) ++n;
    bool first = true;
    for (const auto& cell : record) {
      if (cell.empty()) {
        ++n;
      } else if (needs_literal(cell, first)) {
        n += literal_size(cell);
        plan.cells_as_is = false;
      } else {
        n += cell.size();
      }
      first = false;
    }
  }
  return n;
}

std::size_t size_of(const ast::SchemaBlock& b, Plan& /*plan*/) {
  std::size_t n = "[SCHEMA:]\n\n"sv.size() + b.label.size();
  if (!b.fields.empty()) n += b.fields.size() - 1;
  for (const auto& f : b.fields) n += f.name.size() + 1 + type_size(f.field_type);
  return n;
}

std::size_t size_of(const ast::DataBlock& b, Plan& plan) {
  return "[DATA]\n"sv.size() + records_size(b.records, plan);
}

std::size_t size_of(const ast::FunctionsBlock& b, Plan& /*plan*/) {
  std::size_t n = "[FUNCTIONS]\n"sv.size();
  for (const auto& f : b.functions) {
    n += "[]\nDESC[]\nIN[]\nOUT[]\n\n"sv.size() + f.name.size() + text::one_line_size(f.description) +
         params_size(f.inputs, true) + params_size(f.outputs, true);
  }
  return n;
}

std::size_t size_of(const ast::CallBlock& b, Plan& /*plan*/) {
  std::size_t n = "[CALL]\n[]\n"sv.size() + b.function_name.size();
  for (const auto& [key, value] : b.arguments) n += key.size() + value_size(value) + 2;
  return n;
}

std::size_t size_of(const ast::ResultBlock& b, Plan& plan) {
  std::size_t n = "[RESULT]\n[]\n[STATUS:str]\n[ERROR:str]\n"sv.size() +
                  params_size(b.output_schema, false) + records_size(b.records, plan);
  n += b.status == ast::ResultStatus::Success ? "SUCCESS\n"sv.size() : "ERROR\n"sv.size();
  if (b.error_message) n += text::one_line_size(*b.error_message) + 1;
  return n;
}

// ---- Writing.

void append_params(std::string& out, const std::vector<ast::FunctionParam>& params,
                   bool with_required) {
  bool first = true;
  for (const auto& p : params) {
    if (!first) out.push_back('|');
    first = false;
    out.append(p.name);
    out.push_back(':');
    append_type(out, p.param_type);
    if (with_required && p.required) out.push_back('*');
  }
}

// Writes `size` bytes at the end of `out` with `write_at` (a writer of
// cells.h), for the rare text that is not copied as it is.
template <class Write>
void append_written(std::string& out, std::size_t size, Write write_at) {
  const std::size_t at = out.size();
  out.resize(at + size);
  write_at(out.data() + at);
}

void append_records(std::string& out, const std::vector<ast::Record>& records, const Plan& plan) {
  for (const auto& record : records) {
    bool first = true;
    for (const auto& cell : record) {
      if (!first) out.push_back('|');
      if (cell.empty()) {
        out.push_back('_');
      } else if (plan.cells_as_is || !needs_literal(cell, first)) {
        out.append(cell);
      } else {
        append_written(out, literal_size(cell), [&cell](char* at) { write_literal(at, cell); });
      }
      first = false;
    }
    out.push_back('\n');
  }
}

void write(std::string& out, const ast::SchemaBlock& b, const Plan& /*plan*/) {
  out.append("[SCHEMA:"sv);
  out.append(b.label);
  out.append("]\n"sv);
  bool first = true;
  for (const auto& f : b.fields) {
    if (!first) out.push_back('|');
    first = false;
    out.append(f.name);
    out.push_back(':');
    append_type(out, f.field_type);
  }
  out.push_back('\n');
}

void write(std::string& out, const ast::DataBlock& b, const Plan& plan) {
  out.append("[DATA]\n"sv);
  append_records(out, b.records, plan);
}

void write(std::string& out, const ast::FunctionsBlock& b, const Plan& /*plan*/) {
  out.append("[FUNCTIONS]\n"sv);
  for (const auto& f : b.functions) {
    out.push_back('[');
    out.append(f.name);
    out.append("]\nDESC["sv);
    text::append_one_line(out, f.description);
    out.append("]\nIN["sv);
    append_params(out, f.inputs, true);
    out.append("]\nOUT["sv);
    append_params(out, f.outputs, true);
    // Every function, the last one included, is followed by a blank line.
    out.append("]\n\n"sv);
  }
}

void write(std::string& out, const ast::CallBlock& b, const Plan& /*plan*/) {
  out.append("[CALL]\n["sv);
  out.append(b.function_name);
  out.append("]\n"sv);
  for (const auto& argument : b.arguments) {
    // A named reference, not a structured binding: clang 14 cannot capture those.
    const std::string& value = argument.second;
    out.append(argument.first);
    out.push_back(':');
    append_written(out, value_size(value), [&value](char* at) { write_value(at, value); });
    out.push_back('\n');
  }
}

void write(std::string& out, const ast::ResultBlock& b, const Plan& plan) {
  out.append("[RESULT]\n["sv);
  // An output schema describes columns, not a call's inputs: no "*" marker.
  append_params(out, b.output_schema, false);
  out.append("]\n"sv);
  append_records(out, b.records, plan);
  out.append("[STATUS:str]\n"sv);
  out.append(b.status == ast::ResultStatus::Success ? "SUCCESS\n"sv : "ERROR\n"sv);
  out.append("[ERROR:str]\n"sv);
  if (b.error_message) {
    text::append_one_line(out, *b.error_message);
    out.push_back('\n');
  }
}

std::size_t size_of(const ast::AgentMessage& message, Plan& plan) {
  return std::visit([&plan](const auto& block) { return size_of(block, plan); }, message);
}

// Writes the message as its size pass planned; the two must agree, or the
// text reallocates.
void write(std::string& out, const ast::AgentMessage& message, const Plan& plan) {
  std::visit(
      [&out, &plan](const auto& block) {
        const std::size_t start = out.size();
        write(out, block, plan);
        Plan check;
        assert(out.size() == start + size_of(block, check));
        (void)start;
        (void)check;
      },
      message);
}

}  // namespace

void append_dsl(std::string& out, const ast::AgentMessage& message) {
  Plan plan;
  out.reserve(out.size() + size_of(message, plan));
  write(out, message, plan);
}

std::string to_dsl(std::span<const ListedMessage> messages) {
  std::vector<Plan> plans(messages.size());
  std::size_t size = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    size += size_of(messages[i].message, plans[i]) + (messages[i].empty_line_after ? 1 : 0);
  }
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    write(out, messages[i].message, plans[i]);
    if (messages[i].empty_line_after) out.push_back('\n');
  }
  return out;
}

void append_type(std::string& out, const ast::DslType& type) {
  if (type.kind != ast::TypeKind::Reference) {
    out.append(ast::type_word(type.kind));
    return;
  }
  out.push_back('@');
  out.append(type.label);
  out.push_back('.');
  out.append(type.field);
}

std::string display(const ast::DslType& type) {
  std::string out;
  append_type(out, type);
  return out;
}

}  // namespace quorvil::serializer
