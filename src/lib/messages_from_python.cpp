// Reads one message from the Python encoding of its structured form.
//
// What is the same in every encoding lives in ast/structured_reader.h; this
// file says how a Python object is taken apart: any sequence (or a set) for
// a list, any mapping for a record, truth values for booleans, and the
// interpreter's own conversion errors. Values under keys that name no field
// are never looked at.

#include <climits>
#include <cstdint>
#include <string_view>

#include "ast/read_errors.h"
#include "ast/structured_reader.h"
#include "lib/errors.h"
#include "lib/messages_from_python.h"
#include "lib/module_state.h"
#include "lib/py_items.h"
#include "lib/py_shapes.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

namespace {

namespace read_errors = ast::read_errors;

class PythonAdapter {
 public:
  using Value = PyObject*;

  explicit PythonAdapter(Refs& held) : held_(held) {}

  std::string error;

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  bool string(PyObject* v, std::string& out) {
    std::string_view text;
    if (!str(v, text)) return false;
    out.assign(text);
    return true;
  }

  // The view stays valid while the str is held, whatever becomes of the
  // container that held it.
  bool string(PyObject* v, std::string_view& out) {
    if (!str(v, out)) return false;
    held_.hold(v);
    return true;
  }

  static bool is_null(PyObject* v) { return v == Py_None; }

  // Any object, by its truth value.
  bool boolean(PyObject* v, bool& out) {
    const int truth = PyObject_IsTrue(v);
    if (truth < 0) return interpreter_failed();
    out = truth != 0;
    return true;
  }

  // An int (or anything with __index__) within 32 signed bits.
  bool int32(PyObject* v, std::int32_t& out) {
    const long value = PyLong_AsLong(v);
    if (value == -1 && PyErr_Occurred()) return interpreter_failed();
    if (value < INT32_MIN || value > INT32_MAX) {
      return fail(read_errors::conversion_error("OverflowError",
                                                "out of range integral type conversion attempted"));
    }
    out = static_cast<std::int32_t>(value);
    return true;
  }

  // Any sequence, or a set or frozenset. Only a list's or a tuple's own
  // length is trusted for reserving.
  template <typename Reserve, typename Each>
  bool list(PyObject* v, Reserve&& reserve, Each&& each) {
    if (!is_sequence(v) && !PyAnySet_Check(v)) return wrong_kind(v, "Sequence");
    if (PyList_CheckExact(v) || PyTuple_CheckExact(v)) reserve(static_cast<std::size_t>(Py_SIZE(v)));
    return walked(for_each_item(v, each));
  }

  bool pair(PyObject* v, std::string& first, std::string& second) {
    return two_strings(v, first, second);
  }

  bool reference(PyObject* v, std::string& label, std::string& field) {
    return two_strings(v, label, field);
  }

  // The value under a unit variant's key is ignored.
  static bool unit_payload(PyObject*) { return true; }

  // A variant name as a str, or a mapping with the name as its one key.
  template <typename Each>
  bool tag(PyObject* v, const ast::form::EnumShape&, Each&& each) {
    Ref key;  // keeps the str that the name points into
    Ref payload;
    if (PyUnicode_Check(v)) {
      key = Ref::borrow(v);
    } else if (is_mapping(v)) {
      const Py_ssize_t size = PyObject_Size(v);
      if (size < 0) return interpreter_failed();
      if (size != 1) return fail(read_errors::tagged_enum_needs_one_key());
      bool first = true;
      const bool ok = for_each_entry(v, [&](PyObject* k, PyObject* value) {
        if (!first) return true;  // a mapping that iterates more keys than its length says
        first = false;
        if (!PyUnicode_Check(k)) return fail(read_errors::dict_keys_must_be_str());
        key = Ref::borrow(k);
        payload = Ref::borrow(value);
        return true;
      });
      if (!walked(ok)) return false;
      if (!key) return fail(read_errors::tagged_enum_needs_one_key());
    } else {
      return fail(read_errors::expected_str_or_dict_for_enum());
    }
    std::string_view name;
    if (!str(key.get(), name)) return false;
    return each(name, payload.get());
  }

  // A mapping of field names to values, any order.
  template <typename Each>
  bool record(PyObject* v, const ast::form::RecordShape& shape, Each&& each) {
    if (!is_mapping(v)) return wrong_kind(v, "Mapping");
    return walked(for_each_entry(v, [&](PyObject* key, PyObject* value) {
      if (!PyUnicode_Check(key)) return fail(read_errors::dict_keys_must_be_str());
      // Keys written as literals are interned, so most match by pointer.
      std::size_t i = 0;
      while (i < shape.keys.size() && key != word(shape.keys[i])) ++i;
      if (i == shape.keys.size()) {
        std::string_view name;
        if (!str(key, name)) return false;
        i = shape.index_of(name);
      }
      return each(i, value);
    }));
  }

 private:
  bool interpreter_failed() { return fail(errors::take_pending()); }

  // Ends a walk over a container: a refusal of an item keeps its own error,
  // an exception of the container becomes the error.
  bool walked(bool ok) {
    if (!ok && PyErr_Occurred()) return interpreter_failed();
    return ok;
  }

  bool wrong_kind(PyObject* v, std::string_view kind) {
    return fail(read_errors::unexpected_type(errors::type_name(v), kind));
  }

  // A str's UTF-8, valid while the str lives.
  bool str(PyObject* v, std::string_view& out) {
    if (!PyUnicode_Check(v)) return wrong_kind(v, "PyString");
    return utf8_view(v, out) || interpreter_failed();
  }

  // A pair or a Reference payload: a sequence of exactly two strs.
  bool two_strings(PyObject* v, std::string& first, std::string& second) {
    if (!is_sequence(v)) return wrong_kind(v, "Sequence");
    const Py_ssize_t size = PyObject_Size(v);
    if (size < 0) return interpreter_failed();
    if (size != 2) return fail(read_errors::sequence_length(2, static_cast<std::size_t>(size)));
    for (Py_ssize_t i = 0; i < 2; ++i) {
      Ref item = Ref::steal(PySequence_GetItem(v, i));
      if (!item) return interpreter_failed();
      if (!string(item.get(), i == 0 ? first : second)) return false;
    }
    return true;
  }

  Refs& held_;
};

}  // namespace

Result<ast::InputMessage, Error> message_from_python(PyObject* object, Refs& held) {
  PythonAdapter adapter(held);
  ast::InputMessage message;
  if (!ast::StructuredReader(adapter).read(object, message)) {
    return fail(Error{ErrorCode::InvalidMessage, std::move(adapter.error), std::nullopt});
  }
  return message;
}

}  // namespace quorvil::py
