#pragma once
// Raising helpers of the module's own functions. Every failure leaves exactly
// one exception set; the helpers that "fail" return the value a caller hands
// straight back (false or null), so an error path is one `return` line.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <new>
#include <string>
#include <string_view>

#include "core/error.h"

namespace quorvil::py::errors {

// The qualified name of the object's type as UTF-8, or "unknown" when it
// cannot be read (the interpreter's error is then cleared).
std::string type_name(PyObject* object);

// Takes the pending exception and writes it as "TypeName: text", with
// "<exception str() failed>" as the text when str() of it fails. Clears it.
std::string take_pending();

// ValueError with a UTF-8 text (invalid bytes are replaced, never refused).
std::nullptr_t value_error(std::string_view text);
// ValueError with the error's text: how the module reports every error of
// the core.
std::nullptr_t value_error(const Error& error);

// The pending exception, whatever it is, becomes ValueError "TypeName: text".
std::nullptr_t pending_as_value_error();

// TypeError "'{type}' object cannot be converted to '{kind}'", after
// "argument '{argument}': " when the object is a function argument.
std::nullptr_t wrong_kind(PyObject* object, const char* kind, const char* argument = nullptr);

// Runs a function body so that no C++ exception reaches the interpreter: an
// allocation failure becomes MemoryError, anything else SystemError.
template <typename Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "quorvil: unexpected internal failure");
    return nullptr;
  }
}

}  // namespace quorvil::py::errors

namespace quorvil::py {

// errors::wrong_kind for code that reports failure as false.
inline bool fail_wrong_kind(PyObject* object, const char* kind, const char* argument = nullptr) {
  errors::wrong_kind(object, kind, argument);
  return false;
}

}  // namespace quorvil::py
