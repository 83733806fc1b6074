#pragma once
// The `input` of parse and to_json: a str (or subclass) read as UTF-8.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "lib/errors.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

// False with TypeError "argument '{name}': '{type}' object cannot be
// converted to 'PyString'", or with the interpreter's own UnicodeEncodeError
// for a str holding lone surrogates. The view lives as long as the str.
inline bool text_argument(PyObject* value, const char* name, std::string_view& out) {
  if (!PyUnicode_Check(value)) {
    errors::wrong_kind(value, "PyString", name);
    return false;
  }
  return utf8_view(value, out);
}

}  // namespace quorvil::py
