/*
 * Moves errors between the interpreter's indicator and plain text: take_pending empties the
 * indicator into a string, value_error sets a ValueError from one, and pending_as_value_error
 * chains the two.
 */
#include "lib/errors.h"

#include "lib/py_ref.h"
#include "lib/py_utf8.h"

namespace quorvil::py::errors {

std::string type_name(PyObject* object) {
  std::string out;
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name || !append_utf8_escaping(out, name.get())) {
    // This would also drop an exception pending since before the call, so a caller must take its
    // own out first, as take_pending does.
    PyErr_Clear();
    return "unknown";
  }
  return out;
}

std::string take_pending() {
  // Fetching clears the indicator and passes ownership here, so str() below runs with no exception
  // set.
  Ref exception = Ref::steal(PyErr_GetRaisedException());
  if (!exception) return "SystemError: error return without exception set";
  std::string out = type_name(exception.get());
  out.append(": ");
  Ref text = Ref::steal(PyObject_Str(exception.get()));
  if (!text || !append_utf8_escaping(out, text.get())) {
    PyErr_Clear();
    out.append("<exception str() failed>");
  }
  return out;
}

std::nullptr_t value_error(std::string_view text) {
  Ref message = Ref::steal(new_str_replacing(text));
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  return nullptr;
}

std::nullptr_t value_error(const Error& error) { return value_error(error.text); }

// A pending KeyError('a') becomes ValueError "KeyError: 'a'".
std::nullptr_t pending_as_value_error() { return value_error(take_pending()); }

std::nullptr_t wrong_kind(PyObject* object, const char* kind, const char* argument) {
  Ref name = Ref::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!name) return nullptr;  // the interpreter's own error stays set
  if (argument != nullptr) {
    // %U takes the name as a str object, so non-ASCII type names need no encoding.
    PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object cannot be converted to '%s'", argument,
                 name.get(), kind);
  } else {
    PyErr_Format(PyExc_TypeError, "'%U' object cannot be converted to '%s'", name.get(), kind);
  }
  return nullptr;
}

}  // namespace quorvil::py::errors
