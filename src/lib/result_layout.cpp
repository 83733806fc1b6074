// Row layout of return values. Errors raised by Python code (str(),
// json.dumps, a dict key's __eq__, an attribute's getter, evaluating a class's
// annotations, importing json or annotationlib) pass through unchanged.

#include "lib/result_layout.h"

#include <charconv>

#include "lib/errors.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

namespace {

// The columns' names as Python str, made once per row kind and call.
bool make_keys(Columns& columns) {
  if (!columns.keys.empty() || columns.columns.empty()) return true;
  columns.keys.reserve(columns.columns.size());
  for (const Column& column : columns.columns) {
    Ref key = Ref::steal(new_str(column.name));
    if (!key) {
      columns.keys.clear();
      return false;
    }
    columns.keys.push_back(std::move(key));
  }
  return true;
}

// One cell per column, from the value `lookup(key, &found)` finds for the
// column's name (1 found, 0 absent, -1 error): an absent value gives the
// empty cell.
template <typename Lookup>
bool extract_columns(Columns& columns, ResultLayout& layout, std::size_t depth, ast::Record& row,
                     Lookup lookup) {
  for (std::size_t i = 0; i < columns.columns.size(); ++i) {
    PyObject* found = nullptr;
    const int status = lookup(columns.keys[i].get(), &found);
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

// Looks up in the dict's own storage, so a subclass's __getitem__ or
// __missing__ is never called.
bool extract_from_dict(PyObject* dict, Columns& columns, ResultLayout& layout, std::size_t depth,
                       ast::Record& row) {
  if (!make_keys(columns)) return false;
  return extract_columns(columns, layout, depth, row, [dict](PyObject* key, PyObject** found) {
    return PyDict_GetItemRef(dict, key, found);
  });
}

// Whether the class of `item`, or a class it inherits from, annotates one of
// the columns' names. Each class of the method resolution order is asked for
// its own annotations by annotationlib.get_annotations(cls,
// format=Format.FORWARDREF): only the names matter, and that form gives them
// even where an annotation names something not defined (reading
// __annotations__ would raise NameError there). Any other error of evaluating
// an annotation passes through. The answer is kept per class for the rest of
// the call, so each class is asked once.
bool names_a_column(PyObject* item, Columns& columns, ResultLayout& layout, bool& out) {
  if (auto known = columns.classes.find(reinterpret_cast<PyObject*>(Py_TYPE(item)));
      known != columns.classes.end()) {
    out = known->second.names_a_column;
    return true;
  }
  // Both held: an annotation's code may assign the item's __class__, which
  // could free its class, or the class's __bases__, which replaces the tuple.
  Ref type = Ref::borrow(reinterpret_cast<PyObject*>(Py_TYPE(item)));
  Ref mro = Ref::borrow(Py_TYPE(item)->tp_mro);
  const AnnotationReader* reader = layout.annotation_reader();
  if (reader == nullptr || !make_keys(columns)) return false;
  bool names = false;
  for (Py_ssize_t i = 0; mro && !names && i < PyTuple_GET_SIZE(mro.get()); ++i) {
    PyObject* call[] = {PyTuple_GET_ITEM(mro.get(), i), reader->forward_ref.get()};
    Ref annotations = Ref::steal(
        PyObject_Vectorcall(reader->get_annotations.get(), call, 1, reader->kwnames.get()));
    if (!annotations) return false;
    if (!PyDict_Check(annotations.get())) return fail_wrong_kind(annotations.get(), "PyDict");
    for (const Ref& key : columns.keys) {
      const int found = PyDict_Contains(annotations.get(), key.get());
      if (found < 0) return false;
      if (found == 1) {
        names = true;
        break;
      }
    }
  }
  PyObject* key = type.get();
  columns.classes.emplace(key, ClassAnswer{std::move(type), names});
  out = names;
  return true;
}

// An instance of an annotated class gives each column the attribute of the
// column's name; an absent attribute (AttributeError) gives the empty cell,
// as an absent key does. Any other error of reading it passes through.
bool extract_from_object(PyObject* item, Columns& columns, ResultLayout& layout, std::size_t depth,
                         ast::Record& row) {
  return extract_columns(columns, layout, depth, row, [item](PyObject* key, PyObject** found) {
    return PyObject_GetOptionalAttr(item, key, found);
  });
}

// Calls `each(element)` for every element of the list, read afresh at each
// step from the list's own storage, since the Python code a step runs (str(),
// json.dumps, a getter) may change the list.
template <typename Each>
bool for_each_element(PyObject* list, Each each) {
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    Ref element = Ref::steal(PyList_GetItemRef(list, i));
    if (!element || !each(element.get())) return false;
  }
  return true;
}

// One nested row of the label from the value; `id` gets the row's ID text.
bool nested_row(PyObject* value, LabelRows& rows, ResultLayout& layout, std::size_t depth,
                std::string& id) {
  if (depth >= kMaxNesting) {
    PyErr_Format(PyExc_ValueError, "Nested value too deep: more than %zu levels", kMaxNesting);
    return false;
  }
  if (!layout.count_row() || !layout.count_cells(1)) return false;

  // The ID is handed out before the values nested in this one take theirs.
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, rows.next_id++);
  id.assign(digits, written.ptr);

  ast::Record row;
  row.reserve(rows.nested.columns.size() + 1);
  row.push_back(id);
  if (!extract_relational_internal(value, rows.nested, layout, depth + 1, row)) return false;
  layout.add_row(rows, std::move(row));
  return true;
}

// A reference column holds the ID of the value's nested row; a list there is
// a list of records: a nested row per element, in order, and the cell the
// JSON array of their IDs ("[1,2]", "[]" for an empty list).
bool nested_cell(PyObject* value, const ast::DslType& type, ResultLayout& layout, std::size_t depth,
                 std::string& cell) {
  LabelRows* rows = layout.label_rows(type.label);
  if (rows == nullptr) return false;
  if (!PyList_Check(value)) return nested_row(value, *rows, layout, depth, cell);
  cell.push_back('[');
  std::string id;
  const bool laid_out = for_each_element(value, [&](PyObject* element) {
    if (!nested_row(element, *rows, layout, depth, id)) return false;
    if (cell.size() > 1) cell.push_back(',');
    cell.append(id);
    return true;
  });
  cell.push_back(']');
  return laid_out;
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

bool ResultLayout::count_cells(std::size_t cells) {
  if (cells > kMaxCells - cells_) {
    PyErr_Format(PyExc_ValueError, "Too many cells: more than %zu", kMaxCells);
    return false;
  }
  cells_ += cells;
  return true;
}

const AnnotationReader* ResultLayout::annotation_reader() {
  if (reader_.get_annotations) return &reader_;
  Ref module = Ref::steal(PyImport_ImportModule("annotationlib"));
  if (!module) return nullptr;
  Ref function = Ref::steal(PyObject_GetAttrString(module.get(), "get_annotations"));
  if (!function) return nullptr;
  Ref formats = Ref::steal(PyObject_GetAttrString(module.get(), "Format"));
  if (!formats) return nullptr;
  Ref forward_ref = Ref::steal(PyObject_GetAttrString(formats.get(), "FORWARDREF"));
  if (!forward_ref) return nullptr;
  Ref kwnames = Ref::steal(Py_BuildValue("(s)", "format"));
  if (!kwnames) return nullptr;
  reader_.forward_ref = std::move(forward_ref);
  reader_.kwnames = std::move(kwnames);
  reader_.get_annotations = std::move(function);  // last: it marks the reader as made
  return &reader_;
}

Columns columns_of(const std::vector<ast::FunctionParam>& params) {
  Columns columns;
  columns.columns.reserve(params.size());
  for (const auto& param : params) columns.columns.push_back({param.name, &param.param_type});
  return columns;
}

bool extract_relational_internal(PyObject* item, Columns& columns, ResultLayout& layout,
                                 std::size_t depth, ast::Record& row) {
  if (!layout.count_cells(columns.columns.size())) return false;
  if (PyDict_Check(item)) return extract_from_dict(item, columns, layout, depth, row);
  if (item == Py_None) {
    row.resize(row.size() + columns.columns.size());
    return true;
  }
  // With no columns there is no cell for the value: the row stays empty and
  // the value is dropped, as a dict's keys are.
  if (columns.columns.empty()) return true;
  bool by_attributes = false;
  if (!names_a_column(item, columns, layout, by_attributes)) return false;
  if (by_attributes) return extract_from_object(item, columns, layout, depth, row);
  std::string& first = row.emplace_back();
  if (!process_item_internal(item, *columns.columns[0].type, layout, depth, first)) return false;
  row.resize(row.size() + columns.columns.size() - 1);
  return true;
}

// A function whose outputs are the single column "result" returns one value
// (tool writes that column for a return type that is not a class): a dict
// there is that value, unless it names the column itself.
bool top_row(PyObject* item, Columns& columns, ResultLayout& layout, ast::Record& row) {
  if (PyDict_Check(item) && columns.columns.size() == 1 && columns.columns[0].name == "result") {
    if (!make_keys(columns)) return false;
    const int named = PyDict_Contains(item, columns.keys[0].get());
    if (named < 0) return false;
    if (named == 0) {
      return layout.count_cells(1) &&
             process_item_internal(item, *columns.columns[0].type, layout, 0, row.emplace_back());
    }
  }
  return extract_relational_internal(item, columns, layout, 0, row);
}

bool top_rows(PyObject* value, Columns& columns, ResultLayout& layout,
              std::vector<ast::Record>& rows) {
  if (!PyList_Check(value)) return top_row(value, columns, layout, rows.emplace_back());
  rows.reserve(static_cast<std::size_t>(PyList_GET_SIZE(value)));
  return for_each_element(value, [&](PyObject* element) {
    return top_row(element, columns, layout, rows.emplace_back());
  });
}

bool process_item_internal(PyObject* value, const ast::DslType& type, ResultLayout& layout,
                           std::size_t depth, std::string& cell) {
  Ref json = Ref::steal(PyImport_ImportModule("json"));
  if (!json) return false;
  if (type.kind == ast::TypeKind::Reference) return nested_cell(value, type, layout, depth, cell);
  return plain_cell(value, json.get(), cell);
}

}  // namespace quorvil::py
