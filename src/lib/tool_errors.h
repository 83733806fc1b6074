#pragma once
// Error and text helpers shared by tool and serialize_result.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <string_view>

#include "lib/py_ref.h"

namespace quorvil::py {

// Raises TypeError "'{type}' object cannot be converted to '{kind}'", with the
// qualified name of the object's type, after `prefix` (e.g. "argument
// 'status': "). Always returns false, so callers can `return fail_kind(...)`.
inline bool fail_kind(PyObject* object, const char* kind, const char* prefix = "") {
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name) return false;  // the interpreter's own error stays set
  PyErr_Format(PyExc_TypeError, "%s'%U' object cannot be converted to '%s'", prefix, name.get(),
               kind);
  return false;
}

// Raises ValueError with a UTF-8 message that may hold any byte, NUL included.
inline void raise_value_error(std::string_view message) {
  Ref text = Ref::steal(
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) PyErr_SetObject(PyExc_ValueError, text.get());
}

// Appends the UTF-8 of a str; false with the interpreter's UnicodeEncodeError
// set for a str holding lone surrogates.
inline bool append_utf8(std::string& out, PyObject* str) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return false;
  out.append(data, static_cast<std::size_t>(size));
  return true;
}

}  // namespace quorvil::py
