#pragma once
// Lays a Python return value out as rows: one row per value, a nested object
// in a reference column becoming a row of its own schema with a fresh ID per
// label (a list there, a row per element), depth first, the row appended once
// complete.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast/message.h"
#include "core/keyed_hash.h"
#include "lib/limits.h"
#include "lib/py_ref.h"

namespace quorvil::py {

struct Column {
  std::string_view name;
  const ast::DslType* type;
};

// Whether a class names one of a row kind's columns, as found for it.
struct ClassAnswer {
  Ref type;  // held, so that no other class takes its address during the call
  bool names_a_column;
};

// The columns of one row kind, with their names as Python str made once per
// call, when the first dict or object is read, and the classes met in this
// row kind so far.
struct Columns {
  std::vector<Column> columns;
  std::vector<Ref> keys;
  std::unordered_map<PyObject*, ClassAnswer> classes = {};
};

// annotationlib.get_annotations, called with format=Format.FORWARDREF.
struct AnnotationReader {
  Ref get_annotations;
  Ref forward_ref;  // annotationlib.Format.FORWARDREF
  Ref kwnames;      // ("format",)
};

// The nested rows of one label and its next ID.
struct LabelRows {
  const ast::SchemaBlock* schema;  // the first schema with the label
  Columns nested;                  // the schema's fields after its ID field
  std::int32_t next_id = 1;
  std::vector<ast::Record> rows;  // in the order they were completed
};

// The working state of one serialize_result call.
class ResultLayout {
 public:
  explicit ResultLayout(const std::vector<ast::SchemaBlock>& schemas) : schemas_(schemas) {}

  // The label's state, made on first use; null with ValueError "Schema {} not
  // found" when no schema has the label.
  LabelRows* label_rows(const std::string& label);
  void add_row(LabelRows& rows, ast::Record row);
  // Counts one more nested row; false with ValueError past kMaxNestedRows.
  bool count_row();
  // Counts the cells of a row about to be made; false with ValueError past
  // kMaxCells.
  bool count_cells(std::size_t cells);
  // Imported on first use in the call; null with an exception set.
  const AnnotationReader* annotation_reader();

  // Labels in the order in which they first received a row.
  const std::vector<LabelRows*>& labels_in_order() { return order_; }

 private:
  const std::vector<ast::SchemaBlock>& schemas_;
  std::deque<LabelRows> labels_;  // a deque keeps references stable while it grows
  std::unordered_map<std::string, LabelRows*, hashing::TextHash, std::equal_to<>> by_label_;
  std::vector<LabelRows*> order_;
  std::size_t nested_rows_ = 0;
  std::size_t cells_ = 0;
  AnnotationReader reader_;
};

// Columns from function outputs or from schema fields.
Columns columns_of(const std::vector<ast::FunctionParam>& params);

// The top-level rows of a return value: a list (or subclass) gives one row
// per element, any other value one row. When the columns are the single
// column "result", a dict without that key fills it as any other value does
// (its JSON text); a dict with it is laid out by its keys. False with an
// exception set.
bool top_rows(PyObject* value, Columns& columns, ResultLayout& layout,
              std::vector<ast::Record>& rows);

// One row from one value: a dict by its keys, None as empty cells, an
// instance of a class that annotates one of the columns' names (itself or
// through a base class) by its attributes, anything else into the first
// column. `depth` counts the reference columns passed on the way here. False
// with an exception set.
bool extract_relational_internal(PyObject* item, Columns& columns, ResultLayout& layout,
                                 std::size_t depth, ast::Record& row);

// One cell from one value; in a reference column a list (or subclass) is a
// list of records, its cell the JSON array of their IDs. False with an
// exception set.
bool process_item_internal(PyObject* value, const ast::DslType& type, ResultLayout& layout,
                           std::size_t depth, std::string& cell);

}  // namespace quorvil::py
