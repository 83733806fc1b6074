// to_json(input): text in the notation to its JSON document as Python objects.

#include "json/export.h"
#include "lib/document.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/parsed_input.h"

namespace quorvil::py {

PyObject* py_to_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    const auto parsed = parsed_input("to_json", args, nargs, kwnames);
    if (!parsed) return nullptr;
    const json::Value document = json::to_json(*parsed);
    Ref result = document_to_python(document);
    if (!result) return errors::pending_as_value_error();
    return result.release();
  });
}

}  // namespace quorvil::py
