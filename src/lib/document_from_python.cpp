// Python objects to a JSON document on a tape, deciding by the first rule
// that matches:
// None, bool (before int, so True never becomes 1), int, list or tuple, dict,
// str, bytes and bytearray (refused), float, set or frozenset, any other
// sequence, any other mapping; anything else is refused. The recursion is
// bounded by kMaxDocumentDepth.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "ast/read_errors.h"
#include "lib/document_from_python.h"
#include "lib/errors.h"
#include "lib/py_items.h"
#include "lib/py_shapes.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

namespace {

class TapeFromPython {
 public:
  explicit TapeFromPython(json::Tape& tape) : tape_(tape) {}

  std::string error;
  // About the length of the value's compact JSON text: a string's bytes and
  // quotes, a key's and its colon, a few bytes for any other value (a float
  // as many as a measured double takes, its shortest form mostly being 15
  // to 18 characters), one per separator.
  std::size_t text_size = 0;
  static constexpr std::size_t kFloatTextSize = 14;

  bool convert(PyObject* o, int depth) {
    text_size += 4;
    if (!room()) return false;
    if (o == Py_None) {
      tape_.push(json::NodeKind::Null, {});
      return true;
    }
    if (PyBool_Check(o)) {
      tape_.push(o == Py_True ? json::NodeKind::True : json::NodeKind::False, {});
      return true;
    }
    if (PyLong_Check(o)) return integer(o);
    if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) {
      if (!enter(depth)) return false;
      return array(o, depth + 1);
    }
    if (PyDict_CheckExact(o)) {
      if (!enter(depth)) return false;
      return object(o, depth + 1);
    }
    if (PyList_Check(o) || PyTuple_Check(o)) return sequence(o, depth);
    if (PyDict_Check(o)) return mapping(o, depth);
    if (PyUnicode_Check(o)) {
      std::string_view text;
      if (!utf8_view(o, text)) return interpreter_failed();
      text_size += text.size();
      return push_text(json::NodeKind::String, text);
    }
    if (PyBytes_Check(o)) return fail("invalid type: byte array, expected any valid JSON value");
    if (PyByteArray_Check(o)) return wrong_kind(o, "PyBytes");
    if (PyFloat_Check(o)) {
      text_size += kFloatTextSize;
      const double value = PyFloat_AS_DOUBLE(o);
      if (std::isfinite(value)) {
        tape_.push_float(value);
      } else {
        tape_.push(json::NodeKind::Null, {});
      }
      return true;
    }
    if (PyAnySet_Check(o)) {
      if (!enter(depth)) return false;
      return array(o, depth + 1);
    }
    if (is_sequence(o)) return sequence(o, depth);
    if (is_mapping(o)) return mapping(o, depth);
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

  // The tape counts its nodes and text in 32 bits.
  bool too_large() {
    return fail("Document too large to import: more than " + std::to_string(json::kMaxTapeSize) +
                " values or bytes of text");
  }
  bool room() {
    if (tape_.size() < json::kMaxTapeSize && tape_.side().size() < json::kMaxTapeSize) return true;
    return too_large();
  }

  // A string or a number's text, copied into the tape's side text.
  bool push_text(json::NodeKind kind, std::string_view text) {
    GrowingText& side = tape_.side();
    if (text.size() > json::kMaxTapeSize - side.size()) return too_large();
    const auto offset = static_cast<std::uint32_t>(side.size());
    side.append(text);
    tape_.push(kind, {offset, static_cast<std::uint32_t>(text.size())}, json::kInSide);
    return true;
  }

  template <typename Integer>
  bool push_integer(Integer value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return push_text(json::NodeKind::Int, {buffer, static_cast<std::size_t>(r.ptr - buffer)});
  }

  // Fits 64 bits (unsigned first, as non-negative numbers are kept), else
  // "JSON number out of range" up to 128 bits, else the interpreter's own
  // overflow error.
  bool integer(PyObject* o) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (value == -1 && PyErr_Occurred()) return interpreter_failed();
    if (overflow == 0) {
      if (value >= 0) return push_integer(static_cast<std::uint64_t>(value));
      return push_integer(static_cast<std::int64_t>(value));
    }
    if (overflow > 0) {
      const unsigned long long big = PyLong_AsUnsignedLongLong(o);
      if (!(big == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
        return push_integer(static_cast<std::uint64_t>(big));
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

  // Items of a list, tuple or set.
  bool array(PyObject* o, int depth) {
    const std::uint32_t index = tape_.push(json::NodeKind::Array, {});
    std::uint32_t count = 0;
    const bool ok = for_each_item(o, [&](PyObject* item) {
      ++count;
      return convert(item, depth);
    });
    if (!walked(ok)) return false;
    tape_.close(index, count);
    return true;
  }

  // Any other sequence: its length first, then each index.
  bool sequence(PyObject* o, int depth) {
    if (!enter(depth)) return false;
    const Py_ssize_t size = PyObject_Size(o);
    if (size < 0) return interpreter_failed();
    const std::uint32_t index = tape_.push(json::NodeKind::Array, {});
    std::uint32_t count = 0;
    for (Py_ssize_t i = 0; i < size; ++i) {
      Ref item = Ref::steal(PySequence_GetItem(o, i));
      if (!item) return interpreter_failed();
      ++count;
      if (!convert(item.get(), depth + 1)) return false;
    }
    tape_.close(index, count);
    return true;
  }

  // The keys met last, by object: records of one shape share their key
  // objects, whose text is then written into the tape once. Each key is held
  // while it stands in the cache, so no Python code the walk runs (a
  // container's __iter__ or __len__, a key's __hash__) can free it and make
  // another str at its address. Only exact strs are cached: letting one go
  // runs no Python code.
  struct KnownKey {
    Ref key;
    json::Node node{};
  };
  static constexpr std::size_t kKnownKeys = 256;
  KnownKey known_keys_[kKnownKeys];

  bool push_key(PyObject* key) {
    KnownKey& known = known_keys_[(reinterpret_cast<std::uintptr_t>(key) >> 4) % kKnownKeys];
    if (known.key.get() == key) {
      text_size += known.node.b + 3;
      tape_.push(json::NodeKind::String, known.node, json::kInSide);
      return true;
    }
    if (!PyUnicode_Check(key)) return wrong_kind(key, "PyString");
    std::string_view text;
    if (!utf8_view(key, text)) return interpreter_failed();
    text_size += text.size() + 3;
    if (!room() || !push_text(json::NodeKind::String, text)) return false;
    if (PyUnicode_CheckExact(key)) known = {Ref::borrow(key), tape_.node(tape_.size() - 1)};
    return true;
  }

  bool object(PyObject* o, int depth) {
    const std::uint32_t index = tape_.push(json::NodeKind::Object, {});
    std::uint32_t count = 0;
    const bool ok = for_each_entry(o, [&](PyObject* key, PyObject* value) {
      if (!push_key(key)) return false;
      ++count;
      return convert(value, depth);
    });
    if (!walked(ok)) return false;
    tape_.close(index, count);
    return true;
  }

  // Any other mapping, dict subclasses included: its length first, then its
  // keys and item access.
  bool mapping(PyObject* o, int depth) {
    if (!enter(depth)) return false;
    return object(o, depth + 1);
  }

  json::Tape& tape_;
};

}  // namespace

namespace {

// About how many nodes the tape will take, from a look at the top: the
// members of a dict at the root, and the arrays of dicts among them (the
// records of a document), counted by their first element. The tape is made
// that large at once rather than grown through many steps, so its memory is
// taken in one piece. A first element far larger than the others could make
// the guess too large: it is held to kMaxEstimate nodes (9 MiB).
constexpr std::size_t kMaxEstimate = std::size_t{1} << 20;

std::size_t estimated_nodes(PyObject* root) {
  if (!PyDict_CheckExact(root)) return 0;
  std::size_t nodes = 1 + 2 * static_cast<std::size_t>(PyDict_GET_SIZE(root));
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(root, &position, &key, &value)) {
    if (!PyList_CheckExact(value) || PyList_GET_SIZE(value) == 0) continue;
    PyObject* first = PyList_GET_ITEM(value, 0);
    if (!PyDict_CheckExact(first)) continue;
    nodes += static_cast<std::size_t>(PyList_GET_SIZE(value)) * (1 + 2 * static_cast<std::size_t>(PyDict_GET_SIZE(first)));
  }
  return nodes;
}

}  // namespace

Result<PythonDocument, Error> document_from_python(PyObject* object) {
  PythonDocument document;
  document.tape.reserve(std::min(estimated_nodes(object), kMaxEstimate));
  TapeFromPython reader(document.tape);
  if (!reader.convert(object, 0)) {
    return fail(Error{ErrorCode::InvalidDocument, std::move(reader.error), std::nullopt});
  }
  document.text_size = reader.text_size;
  return document;
}

}  // namespace quorvil::py
