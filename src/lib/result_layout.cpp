// Row layout of return values. Errors raised by Python code (str(),
// json.dumps, a dict key's __eq__, importing json) pass through unchanged.

#include "lib/result_layout.h"

#include <charconv>

#include "lib/py_values.h"

namespace quorvil::py {

namespace {

// Looks up in the dict's own storage, so a subclass's __getitem__ or
// __missing__ is never called.
bool extract_from_dict(PyObject* dict, Columns& columns, ResultLayout& layout, std::size_t depth,
                       ast::Record& row) {
  if (columns.keys.empty() && !columns.columns.empty()) {
    columns.keys.reserve(columns.columns.size());
    for (const Column& column : columns.columns) {
      Ref key = Ref::steal(PyUnicode_FromStringAndSize(
          column.name.data(), static_cast<Py_ssize_t>(column.name.size())));
      if (!key) {
        columns.keys.clear();
        return false;
      }
      columns.keys.push_back(std::move(key));
    }
  }
  for (std::size_t i = 0; i < columns.columns.size(); ++i) {
    PyObject* found = nullptr;
    const int status = PyDict_GetItemRef(dict, columns.keys[i].get(), &found);
    if (status < 0) return false;
    Ref value = Ref::steal(found);
    std::string& cell = row.emplace_back();
    if (status == 1 &&
        !process_item_internal(value.get(), *columns.columns[i].type, layout, depth, cell)) {
      return false;
    }
  }
  return true;
}

bool nested_cell(PyObject* value, const ast::DslType& type, ResultLayout& layout, std::size_t depth,
                 std::string& cell) {
  LabelRows* rows = layout.label_rows(type.label);
  if (rows == nullptr) return false;
  if (depth >= kMaxNesting) {
    PyErr_Format(PyExc_ValueError, "Nested value too deep: more than %zu levels", kMaxNesting);
    return false;
  }
  if (!layout.count_row()) return false;

  // The ID is handed out before the values nested in this one take theirs.
  const std::int32_t id = rows->next_id++;
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, id);
  cell.assign(digits, written.ptr);

  ast::Record row;
  row.reserve(rows->nested.columns.size() + 1);
  row.push_back(cell);
  if (!extract_relational_internal(value, rows->nested, layout, depth + 1, row)) return false;
  layout.add_row(*rows, std::move(row));
  return true;
}

// Dicts and lists as JSON text, everything else by str().
bool plain_cell(PyObject* value, PyObject* json, std::string& cell) {
  Ref text;
  if (PyDict_Check(value) || PyList_Check(value)) {
    Ref dumps = Ref::steal(PyObject_GetAttrString(json, "dumps"));
    if (!dumps) return false;
    text = Ref::steal(PyObject_CallOneArg(dumps.get(), value));
    if (!text) return false;
    if (!PyUnicode_Check(text.get())) return fail_wrong_kind(text.get(), "PyString");
  } else {
    text = Ref::steal(PyObject_Str(value));
    if (!text) return false;
  }
  return append_utf8(cell, text.get());
}

}  // namespace

LabelRows* ResultLayout::label_rows(const std::string& label) {
  if (auto found = by_label_.find(label); found != by_label_.end()) return found->second;
  const ast::SchemaBlock* schema = nullptr;
  for (const auto& candidate : schemas_) {
    if (candidate.label == label) {
      schema = &candidate;
      break;
    }
  }
  if (schema == nullptr) {
    std::string message;
    message.reserve(label.size() + 17);
    message.append("Schema ").append(label).append(" not found");
    errors::value_error(message);
    return nullptr;
  }
  LabelRows& rows = labels_.emplace_back();
  rows.schema = schema;
  // The first field is the ID column; the value fills the others.
  const std::size_t count = schema->fields.empty() ? 0 : schema->fields.size() - 1;
  rows.nested.columns.reserve(count);
  for (std::size_t i = 1; i < schema->fields.size(); ++i) {
    rows.nested.columns.push_back({schema->fields[i].name, &schema->fields[i].field_type});
  }
  by_label_.emplace(label, &rows);
  return &rows;
}

void ResultLayout::add_row(LabelRows& rows, ast::Record row) {
  if (rows.rows.empty()) order_.push_back(&rows);
  rows.rows.push_back(std::move(row));
}

bool ResultLayout::count_row() {
  if (nested_rows_ >= kMaxNestedRows) {
    PyErr_Format(PyExc_ValueError, "Too many nested rows: more than %zu", kMaxNestedRows);
    return false;
  }
  ++nested_rows_;
  return true;
}

Columns columns_of(const std::vector<ast::FunctionParam>& params) {
  Columns columns;
  columns.columns.reserve(params.size());
  for (const auto& param : params) columns.columns.push_back({param.name, &param.param_type});
  return columns;
}

bool extract_relational_internal(PyObject* item, Columns& columns, ResultLayout& layout,
                                 std::size_t depth, ast::Record& row) {
  if (PyDict_Check(item)) return extract_from_dict(item, columns, layout, depth, row);
  if (item == Py_None) {
    row.resize(row.size() + columns.columns.size());
    return true;
  }
  // With no columns there is no cell for the value: the row stays empty and
  // the value is dropped, as a dict's keys are.
  if (columns.columns.empty()) return true;
  std::string& first = row.emplace_back();
  if (!process_item_internal(item, *columns.columns[0].type, layout, depth, first)) return false;
  row.resize(row.size() + columns.columns.size() - 1);
  return true;
}

bool process_item_internal(PyObject* value, const ast::DslType& type, ResultLayout& layout,
                           std::size_t depth, std::string& cell) {
  Ref json = Ref::steal(PyImport_ImportModule("json"));
  if (!json) return false;
  if (type.kind == ast::TypeKind::Reference) return nested_cell(value, type, layout, depth, cell);
  return plain_cell(value, json.get(), cell);
}

}  // namespace quorvil::py
