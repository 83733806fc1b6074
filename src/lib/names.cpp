/*
 * Keeps one interned str per Name, indexed by the enum's value. create() must succeed before
 * object() is used, since it fills the table that object() reads, while text() reads the literals
 * and needs no such call.
 */
#include "lib/names.h"

namespace quorvil::py::names {

namespace {

constexpr std::size_t kCount = static_cast<std::size_t>(Name::Count);

// Same order as Name: Name::id has the value 5, so "id" must stay sixth.
constexpr std::string_view kTexts[kCount] = {
    "Schema",        "Data",         "Functions",  "Call",       "Result",        "id",
    "label",         "fields",       "name",       "field_type", "schema_label",  "records",
    "functions",     "description",  "inputs",     "outputs",    "param_type",    "required",
    "function_name", "arguments",    "output_schema", "status",  "error_message", "Int",
    "Str",           "Float",        "Any",        "Reference",  "Success",       "Error",
};

// Owned for the life of the process; the module refuses sub-interpreters, so
// only the main interpreter ever sees them.
PyObject* objects[kCount] = {};

}  // namespace

bool create() {
  if (objects[0] != nullptr) return true;
  PyObject* made[kCount] = {};
  for (std::size_t i = 0; i < kCount; ++i) {
    // Each view spans a whole literal, so data() ends in a NUL.
    made[i] = PyUnicode_InternFromString(kTexts[i].data());
    if (made[i] == nullptr) {
      for (std::size_t j = 0; j < i; ++j) Py_DECREF(made[j]);
      return false;
    }
  }
  // Stored only once every str is made, so a non-null objects[0] stands for a full table and a
  // failed call can be repeated.
  for (std::size_t i = 0; i < kCount; ++i) objects[i] = made[i];
  return true;
}

PyObject* object(Name name) { return objects[static_cast<std::size_t>(name)]; }

std::string_view text(Name name) { return kTexts[static_cast<std::size_t>(name)]; }

}  // namespace quorvil::py::names
