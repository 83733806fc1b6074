// serialize_result(func, value, status=None, error=None): a return value as
// schema, data and result blocks, laid out by the text tool stored on func.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/binder.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/py_utf8.h"
#include "lib/result_layout.h"
#include "parser/parser.h"
#include "serializer/notation.h"

namespace quorvil::py {

namespace {

constexpr const char* kParams[] = {"func", "value", "status", "error"};
constexpr Signature kSignature{"serialize_result", kParams, 4, 2};

// None or left out gives no text; anything else must be a str.
bool optional_text(PyObject* argument, const char* name, std::optional<std::string>& out) {
  if (argument == nullptr || argument == Py_None) return true;
  if (!PyUnicode_Check(argument)) return fail_wrong_kind(argument, "PyString", name);
  return append_utf8(out.emplace(), argument);
}

// What the stored text gives: its schemas in text order, and the outputs of
// the first function of the last functions block that has one.
struct StoredText {
  std::vector<ast::SchemaBlock> schemas;
  std::vector<ast::FunctionParam> outputs;
};

bool read_stored_text(PyObject* func, StoredText& stored_text) {
  Ref stored = Ref::steal(PyObject_GetAttrString(func, "__quorvil__"));
  if (!stored) return false;
  if (!PyUnicode_Check(stored.get())) return fail_wrong_kind(stored.get(), "PyString");
  std::string_view text;
  if (!utf8_view(stored.get(), text)) return false;
  auto parsed = parser::parse(text);
  if (!parsed) {
    errors::value_error(parsed.error());
    return false;
  }
  for (auto& message : parsed.value()) {
    if (auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
      stored_text.schemas.push_back(std::move(*schema));
    } else if (auto* block = std::get_if<ast::FunctionsBlock>(&message)) {
      if (!block->functions.empty()) {
        stored_text.outputs = std::move(block->functions.front().outputs);
      }
    }
  }
  return true;
}

// The text of every label's schema and data, in the order labels first
// received a row, then the result block.
PyObject* serialize(PyObject* func, PyObject* value, const std::optional<std::string>& status,
                    const std::optional<std::string>& error) {
  StoredText stored;
  if (!read_stored_text(func, stored)) return nullptr;
  // A value with no column to go into gets one: "result", of type any. None
  // and the empty list fill no cell, so they keep the outputs as stored.
  const bool no_cell = value == Py_None || (PyList_Check(value) && PyList_GET_SIZE(value) == 0);
  if (stored.outputs.empty() && !no_cell) {
    stored.outputs.push_back({"result", ast::DslType::of(ast::TypeKind::Any), true});
  }
  ResultLayout layout(stored.schemas);
  Columns columns = columns_of(stored.outputs);
  std::vector<ast::Record> records;
  if (!top_rows(value, columns, layout, records)) return nullptr;

  // No status at all is a success too.
  const ast::ResultStatus result_status = status ? ast::status_from_text(*status) : ast::ResultStatus::Success;
  // Each label's schema and its data, then an empty line; the result last.
  auto blocks = [&](auto& out) {
    for (const LabelRows* rows : layout.labels_in_order()) {
      serializer::block(out, *rows->schema);
      serializer::data_block(out, rows->rows);
      serializer::line_end(out);
    }
    serializer::result_block(out, stored.outputs, records, result_status, error);
  };
  // Counted, then written into the str.
  serializer::Count count;
  blocks(count);
  return new_str_written(count.size(), [&](char* at) {
    serializer::Write out(at, count.cells_as_is());
    blocks(out);
  });
}

}  // namespace

PyObject* py_serialize_result(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  PyObject* bound[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!bind(kSignature, args, nargs, kwnames, bound)) return nullptr;
  return errors::guarded([&bound]() -> PyObject* {
    std::optional<std::string> status;
    std::optional<std::string> error;
    if (!optional_text(bound[2], "status", status) || !optional_text(bound[3], "error", error)) {
      return nullptr;
    }
    return serialize(bound[0], bound[1], status, error);
  });
}

}  // namespace quorvil::py
