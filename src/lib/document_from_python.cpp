// Python objects to a JSON value, deciding by the first rule that matches:
// None, bool (before int, so True never becomes 1), int, list or tuple, dict,
// str, bytes and bytearray (refused), float, set or frozenset, any other
// sequence, any other mapping; anything else is refused. The recursion is
// bounded by kMaxDocumentDepth.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ast/read_errors.h"
#include "lib/document.h"
#include "lib/errors.h"
#include "lib/python_items.h"
#include "lib/python_shapes.h"

namespace quorvil::py {

namespace {

// A length a foreign sequence reports is not trusted for reserving memory.
constexpr Py_ssize_t kMaxTrustedReserve = 4096;

class Reader {
 public:
  std::string error;
  // About the length of the value's compact JSON text: a string's bytes and
  // quotes, a key's and its colon, a few bytes for any other value, one per
  // separator.
  std::size_t text_size = 0;

  bool convert(PyObject* o, json::Value& out, int depth) {
    text_size += 4;
    if (o == Py_None) {
      out = json::Null{};
      return true;
    }
    if (PyBool_Check(o)) {
      out = o == Py_True;
      return true;
    }
    if (PyLong_Check(o)) return integer(o, out);
    if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) {
      if (!enter(depth)) return false;
      return array(o, Py_SIZE(o), out, depth + 1);
    }
    if (PyDict_CheckExact(o)) {
      if (!enter(depth)) return false;
      return object(o, PyDict_GET_SIZE(o), out, depth + 1);
    }
    if (PyList_Check(o) || PyTuple_Check(o)) return sequence(o, out, depth);
    if (PyDict_Check(o)) return mapping(o, out, depth);
    if (PyUnicode_Check(o)) {
      Py_ssize_t size = 0;
      const char* data = PyUnicode_AsUTF8AndSize(o, &size);
      if (data == nullptr) return interpreter_failed();
      text_size += static_cast<std::size_t>(size);
      out = json::Value(std::string(data, static_cast<std::size_t>(size)));
      return true;
    }
    if (PyBytes_Check(o)) return fail("invalid type: byte array, expected any valid JSON value");
    if (PyByteArray_Check(o)) return wrong_kind(o, "PyBytes");
    if (PyFloat_Check(o)) {
      const double value = PyFloat_AS_DOUBLE(o);
      if (std::isfinite(value)) {
        out = value;
      } else {
        out = json::Null{};
      }
      return true;
    }
    if (PyAnySet_Check(o)) {
      if (!enter(depth)) return false;
      return array(o, PySet_GET_SIZE(o), out, depth + 1);
    }
    if (is_sequence(o)) return sequence(o, out, depth);
    if (is_mapping(o)) return mapping(o, out, depth);
    return fail("unsupported type " + errors::type_name(o));
  }

 private:
  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  bool interpreter_failed() { return fail(errors::take_pending()); }

  bool walked(bool ok) {
    if (!ok && PyErr_Occurred()) return interpreter_failed();
    return ok;
  }

  bool wrong_kind(PyObject* o, std::string_view kind) {
    return fail(ast::read_errors::unexpected_type(errors::type_name(o), kind));
  }

  // `depth` containers enclose the one about to be entered.
  bool enter(int depth) {
    if (depth < kMaxDocumentDepth) return true;
    return fail("JSON value nested deeper than " + std::to_string(kMaxDocumentDepth) + " levels");
  }

  // Fits 64 bits (unsigned first, as non-negative numbers are kept), else
  // "JSON number out of range" up to 128 bits, else the interpreter's own
  // overflow error.
  bool integer(PyObject* o, json::Value& out) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (value == -1 && PyErr_Occurred()) return interpreter_failed();
    if (overflow == 0) {
      if (value >= 0) {
        out = static_cast<std::uint64_t>(value);
      } else {
        out = static_cast<std::int64_t>(value);
      }
      return true;
    }
    if (overflow > 0) {
      const unsigned long long big = PyLong_AsUnsignedLongLong(o);
      if (!(big == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        out = static_cast<std::uint64_t>(big);
        return true;
      }
      PyErr_Clear();
    }
    unsigned char buffer[16];
    const Py_ssize_t needed = PyLong_AsNativeBytes(
        o, buffer, sizeof buffer, Py_ASNATIVEBYTES_NATIVE_ENDIAN | Py_ASNATIVEBYTES_UNSIGNED_BUFFER);
    if (needed < 0) return interpreter_failed();
    if (needed <= static_cast<Py_ssize_t>(sizeof buffer)) return fail("JSON number out of range");
    // Let the interpreter say how it refuses such an int.
    if (PyLong_AsLongLong(o) == -1 && PyErr_Occurred()) return interpreter_failed();
    return fail("JSON number out of range");
  }

  // Items of a list, tuple or set (their size known for reserving).
  bool array(PyObject* o, Py_ssize_t size, json::Value& out, int depth) {
    json::Array items;
    items.reserve(static_cast<std::size_t>(size));
    const bool ok = for_each_item(o, [&](PyObject* item) {
      return convert(item, items.emplace_back(), depth);
    });
    if (!walked(ok)) return false;
    out = std::move(items);
    return true;
  }

  // Any other sequence: its length first, then each index.
  bool sequence(PyObject* o, json::Value& out, int depth) {
    if (!enter(depth)) return false;
    const Py_ssize_t size = PyObject_Size(o);
    if (size < 0) return interpreter_failed();
    json::Array items;
    items.reserve(static_cast<std::size_t>(std::min(size, kMaxTrustedReserve)));
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item = Ref::steal(PySequence_GetItem(o, i));
      if (!item) return interpreter_failed();
      if (!convert(item.get(), items.emplace_back(), depth + 1)) return false;
    }
    out = std::move(items);
    return true;
  }

  bool object(PyObject* o, Py_ssize_t size, json::Value& out, int depth) {
    json::Object members;
    members.reserve(static_cast<std::size_t>(size));
    const bool ok = for_each_entry(o, [&](PyObject* key, PyObject* value) {
      if (!PyUnicode_Check(key)) return wrong_kind(key, "PyString");
      Py_ssize_t length = 0;
      const char* data = PyUnicode_AsUTF8AndSize(key, &length);
      if (data == nullptr) return interpreter_failed();
      text_size += static_cast<std::size_t>(length) + 3;
      json::Member& member = members.emplace_back();
      member.key.assign(data, static_cast<std::size_t>(length));
      return convert(value, member.value, depth);
    });
    if (!walked(ok)) return false;
    json::sort_last_wins(members);
    out = std::move(members);
    return true;
  }

  // Any other mapping, dict subclasses included: its length first, then its
  // keys and item access.
  bool mapping(PyObject* o, json::Value& out, int depth) {
    if (!enter(depth)) return false;
    return object(o, 0, out, depth + 1);
  }
};

}  // namespace

Result<PythonDocument, std::string> document_from_python(PyObject* object) {
  Reader reader;
  PythonDocument document;
  if (!reader.convert(object, document.value, 0)) return fail(std::move(reader.error));
  document.text_size = reader.text_size;
  return document;
}

}  // namespace quorvil::py
