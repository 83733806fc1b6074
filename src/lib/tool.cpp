// tool(func): builds the function definition from a Python callable.

#include "lib/binder.h"
#include "lib/functions.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"func"};
constexpr Signature kSignature{"tool", kParams, 1, 1};
}  // namespace

PyObject* py_tool(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[1] = {nullptr};
  if (!bind(kSignature, args, nargs, kwnames, bound)) return nullptr;
  PyErr_SetString(PyExc_NotImplementedError, "tool");
  return nullptr;
}

}  // namespace quorvil::py
