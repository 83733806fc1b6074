#pragma once
// Reading Python values into the message model, for tool and serialize_result.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

#include "lib/errors.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

// errors::wrong_kind for code that reports failure as false.
inline bool fail_wrong_kind(PyObject* object, const char* kind, const char* argument = nullptr) {
  errors::wrong_kind(object, kind, argument);
  return false;
}

}  // namespace quorvil::py
