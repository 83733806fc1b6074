#include "lib/errors.h"

#include "lib/py_ref.h"
#include "lib/py_utf8.h"

namespace quorvil::py::errors {

namespace {

// UTF-8 of a str; a lone surrogate is written as its escape rather than
// failing, since this only ever feeds a message.
bool append_text(std::string& out, PyObject* str) {
  if (append_utf8(out, str)) return true;
  PyErr_Clear();
  Ref bytes = Ref::steal(PyUnicode_AsEncodedString(str, "utf-8", "backslashreplace"));
  if (!bytes) {
    PyErr_Clear();
    return false;
  }
  out.append(PyBytes_AS_STRING(bytes.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.get())));
  return true;
}

}  // namespace

std::string type_name(PyObject* object) {
  std::string out;
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name || !append_text(out, name.get())) {
    PyErr_Clear();
    return "unknown";
  }
  return out;
}

std::string take_pending() {
  Ref exception = Ref::steal(PyErr_GetRaisedException());
  if (!exception) return "SystemError: error return without exception set";
  std::string out = type_name(exception.get());
  out.append(": ");
  Ref text = Ref::steal(PyObject_Str(exception.get()));
  if (!text || !append_text(out, text.get())) {
    PyErr_Clear();
    out.append("<exception str() failed>");
  }
  return out;
}

std::nullptr_t value_error(std::string_view text) {
  Ref message =
      Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  return nullptr;
}

std::nullptr_t pending_as_value_error() { return value_error(take_pending()); }

std::nullptr_t wrong_kind(PyObject* object, const char* kind, const char* argument) {
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name) return nullptr;  // the interpreter's own error stays set
  if (argument != nullptr) {
    PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object cannot be converted to '%s'", argument,
                 name.get(), kind);
  } else {
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", name.get(), kind);
  }
  return nullptr;
}

}  // namespace quorvil::py::errors
