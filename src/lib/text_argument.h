#pragma once
// The `input` of parse and to_json: a str (or subclass) read as UTF-8.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string_view>

#include "lib/errors.h"

namespace quorvil::py {

// False with TypeError "argument '{name}': '{type}' object cannot be
// converted to 'PyString'", or with the interpreter's own UnicodeEncodeError
// for a str holding lone surrogates. The view lives as long as the str.
inline bool text_argument(PyObject* value, const char* name, std::string_view& out) {
  if (!PyUnicode_Check(value)) {
    errors::wrong_kind(value, "PyString", name);
    return false;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

// A new str from UTF-8 the library wrote.
inline PyObject* new_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

}  // namespace quorvil::py
