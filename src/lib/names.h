#pragma once
// The fixed vocabulary of the structured form (keys and variant names) as
// interned str objects, made once when the module is created. Results share
// these immutable strings; every dict and list is still new on each call.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvil::py::names {

enum class Name : std::uint8_t {
  // AgentMessage variants, in variant order.
  Schema, Data, Functions, Call, Result,
  // Record fields.
  id, label, fields, name, field_type, schema_label, records, functions, description, inputs,
  outputs, param_type, required, function_name, arguments, output_schema, status, error_message,
  // DslType variants, in variant order.
  Int, Str, Float, Any, Reference,
  // ResultStatus variants.
  Success, Error,
  Count
};

// Creates the table; false with the interpreter's error set. Later calls do nothing.
bool create();

// Borrowed; valid once create() has succeeded.
PyObject* object(Name name);
std::string_view text(Name name);

// A new reference to the name's str.
inline PyObject* new_ref(Name name) { return Py_NewRef(object(name)); }

}  // namespace quorvil::py::names
