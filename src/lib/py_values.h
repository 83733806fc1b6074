#pragma once
// Reading Python values into the message model, for tool and serialize_result.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

#include "lib/errors.h"

namespace quorvil::py {

// Appends the str's UTF-8; false with the interpreter's UnicodeEncodeError set
// when it holds lone surrogates.
inline bool append_utf8(std::string& out, PyObject* str) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return false;
  out.append(data, static_cast<std::size_t>(size));
  return true;
}

// errors::wrong_kind for code that reports failure as false.
inline bool fail_wrong_kind(PyObject* object, const char* kind, const char* argument = nullptr) {
  errors::wrong_kind(object, kind, argument);
  return false;
}

}  // namespace quorvil::py
