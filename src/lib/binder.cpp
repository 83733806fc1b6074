// The argument binder of the six module functions. The order of the checks
// decides which error a call with several faults reports: too many
// positionals first, then each keyword in the order given, then the missing
// required parameters (all of them named in one message).

#include "lib/binder.h"

#include <cstring>

#include "lib/module_state.h"
#include "lib/py_ref.h"

namespace quorvil::py {

namespace {

// The interned copy of a parameter name, made on first use and kept in the
// module state; null when the table is full or the copy cannot be made.
PyObject* interned(const char* literal) {
  for (ModuleState::ParameterName& entry : module_state.parameter_names) {
    if (entry.literal == literal) return entry.object;
    if (entry.literal == nullptr) {
      PyObject* object = PyUnicode_InternFromString(literal);
      if (object == nullptr) {
        PyErr_Clear();
        return nullptr;
      }
      entry = {literal, object};
      return object;
    }
  }
  return nullptr;
}

bool same_name(PyObject* keyword, const char* param) {
  if (keyword == interned(param)) return true;
  return PyUnicode_EqualToUTF8AndSize(keyword, param, static_cast<Py_ssize_t>(std::strlen(param))) != 0;
}

bool too_many_positional(const Signature& s, Py_ssize_t given) {
  const char* was = given == 1 ? "was" : "were";
  if (s.required != s.count) {
    PyErr_Format(PyExc_TypeError, "%s() takes from %zu to %zu positional arguments but %zd %s given",
                 s.function, s.required, s.count, given, was);
  } else {
    PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given", s.function,
                 s.count, given, was);
  }
  return false;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": a comma before "and" only from
// three names on.
bool missing_required(const Signature& s, PyObject* const* out) {
  std::size_t missing = 0;
  for (std::size_t i = 0; i < s.required; ++i) missing += out[i] == nullptr ? 1 : 0;
  Ref names = Ref::steal(PyUnicode_FromString(""));
  std::size_t written = 0;
  for (std::size_t i = 0; i < s.required && names; ++i) {
    if (out[i] != nullptr) continue;
    const char* separator = "";
    if (written != 0) {
      separator = written + 1 == missing ? (missing > 2 ? ", and " : " and ") : ", ";
    }
    names = Ref::steal(PyUnicode_FromFormat("%U%s'%s'", names.get(), separator, s.params[i]));
    ++written;
  }
  if (!names) return false;
  PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %U", s.function,
               missing, missing == 1 ? "" : "s", names.get());
  return false;
}

}  // namespace

bool bind(const Signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** out) {
  const Py_ssize_t positional = PyVectorcall_NARGS(nargs);
  if (static_cast<std::size_t>(positional) > s.count) return too_many_positional(s, positional);
  for (std::size_t i = 0; i < s.count; ++i) out[i] = nullptr;
  for (Py_ssize_t i = 0; i < positional; ++i) out[i] = args[i];

  const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GET_ITEM(kwnames, k);
    std::size_t i = 0;
    while (i < s.count && !same_name(name, s.params[i])) ++i;
    if (i == s.count) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", s.function, name);
      return false;
    }
    if (out[i] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", s.function,
                   s.params[i]);
      return false;
    }
    out[i] = args[positional + k];
  }

  for (std::size_t i = 0; i < s.required; ++i) {
    if (out[i] == nullptr) return missing_required(s, out);
  }
  return true;
}

}  // namespace quorvil::py
