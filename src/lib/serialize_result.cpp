// serialize_result(func, value, status=None, error=None): a return value as
// schema, data and result blocks.

#include "lib/binder.h"
#include "lib/functions.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"func", "value", "status", "error"};
constexpr Signature kSignature{"serialize_result", kParams, 4, 2};
}  // namespace

PyObject* py_serialize_result(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  PyObject* bound[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!bind(kSignature, args, nargs, kwnames, bound)) return nullptr;
  PyErr_SetString(PyExc_NotImplementedError, "serialize_result");
  return nullptr;
}

}  // namespace quorvil::py
