#pragma once
// Python str <-> UTF-8, the one way the module does it both ways.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "lib/py_ref.h"

namespace quorvil::py {

// The UTF-8 of a str (the caller has checked it is one), valid while the str
// lives; false with the interpreter's UnicodeEncodeError set when it holds
// lone surrogates.
inline bool utf8_view(PyObject* str, std::string_view& out) {
  // An ASCII str is its own UTF-8.
  if (PyUnicode_IS_COMPACT_ASCII(str)) {
    out = std::string_view(static_cast<const char*>(PyUnicode_DATA(str)),
                           static_cast<std::size_t>(PyUnicode_GET_LENGTH(str)));
    return true;
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return false;
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

// Appends the str's UTF-8; false as utf8_view.
inline bool append_utf8(std::string& out, PyObject* str) {
  std::string_view text;
  if (!utf8_view(str, text)) return false;
  out.append(text);
  return true;
}

// Appends the str's UTF-8 with a lone surrogate written as its escape, for
// text that only feeds a message; false (no error set) when even that fails.
inline bool append_utf8_escaping(std::string& out, PyObject* str) {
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

// A new str from UTF-8 the library wrote (null with the error set when the
// bytes are not UTF-8 or memory runs out).
inline PyObject* new_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

// A new str for a message, with bytes that are not UTF-8 replaced by U+FFFD.
inline PyObject* new_str_replacing(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

// A new str of `size` bytes that `write(char*)` fills with UTF-8. Most text
// the library writes is ASCII: it is written straight into a str of that
// kind, and other text is decoded from there.
template <typename Write>
PyObject* new_str_written(std::size_t size, Write&& write) {
  Ref ascii = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(size), 127));
  if (!ascii) return nullptr;
  char* data = static_cast<char*>(PyUnicode_DATA(ascii.get()));
  write(data);
  if (utf8::is_ascii(data, size)) return ascii.release();
  return new_str({data, size});
}

}  // namespace quorvil::py
