#pragma once
// Binds fast-call arguments to named parameters, with the interpreter's own
// TypeError texts ("f() missing 1 required positional argument: 'x'", ...).
// Every parameter may be passed by position or by keyword.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

namespace quorvil::py {

struct Signature {
  const char* function;        // e.g. "serialize_result"
  const char* const* params;   // parameter names in order
  std::size_t count;           // number of parameters
  std::size_t required;        // the first `required` parameters have no default
};

// Fills out[0..count) with borrowed references; an optional parameter that
// was not given is left null. Returns false with TypeError set.
bool bind(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** out);

}  // namespace quorvil::py
