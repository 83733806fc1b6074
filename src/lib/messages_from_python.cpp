// Reads one message from the Python encoding of its structured form.
//
// The first error met ends the read. Record fields are validated in the order
// their keys come; missing required fields are reported afterwards, the first
// in declared order. Values under keys that name no field are never looked
// at. The shape of a message is fixed, so the reading depth is bounded
// whatever the object holds.

#include <climits>
#include <cstdint>
#include <string_view>

#include "ast/read_errors.h"
#include "lib/errors.h"
#include "lib/messages.h"
#include "lib/names.h"
#include "lib/python_items.h"
#include "lib/python_shapes.h"

namespace quorvil::py {

namespace {

using namespace std::string_view_literals;
namespace read_errors = ast::read_errors;
using names::Name;

class Reader {
 public:
  std::string error;

  // ---- Scalars.

  bool read(PyObject* v, std::string& out) {
    std::string_view text;
    if (!utf8(v, text)) return false;
    out.assign(text);
    return true;
  }

  // None (like a missing key, handled by the record) is absent.
  bool read(PyObject* v, std::optional<std::string>& out) {
    if (v == Py_None) {
      out.reset();
      return true;
    }
    return read(v, out.emplace());
  }

  // Any object, by its truth value.
  bool read(PyObject* v, bool& out) {
    const int truth = PyObject_IsTrue(v);
    if (truth < 0) return interpreter_failed();
    out = truth != 0;
    return true;
  }

  // An int (or anything with __index__) within 32 signed bits.
  bool read(PyObject* v, std::int32_t& out) {
    const long value = PyLong_AsLong(v);
    if (value == -1 && PyErr_Occurred()) return interpreter_failed();
    if (value < INT32_MIN || value > INT32_MAX) {
      return fail(read_errors::conversion_error("OverflowError",
                                                "out of range integral type conversion attempted"));
    }
    out = static_cast<std::int32_t>(value);
    return true;
  }

  // ---- Lists and pairs.

  // Any sequence, or a set or frozenset.
  template <typename T>
  bool read(PyObject* v, std::vector<T>& out) {
    if (!is_sequence(v) && !PyAnySet_Check(v)) return wrong_kind(v, "Sequence");
    out.clear();
    if (PyList_CheckExact(v) || PyTuple_CheckExact(v)) out.reserve(static_cast<std::size_t>(Py_SIZE(v)));
    return walked(for_each_item(v, [&](PyObject* item) { return read(item, out.emplace_back()); }));
  }

  bool read(PyObject* v, ast::Argument& out) { return two_strings(v, out.first, out.second); }

  // ---- Enums: a variant name as a str, or a single-key mapping.

  bool read(PyObject* v, ast::DslType& out) {
    Variant variant;
    if (!read_variant(v, variant)) return false;
    if (variant.name == names::text(Name::Reference)) {
      if (!variant.payload) return fail(read_errors::reference_as_unit_variant());
      out = ast::DslType::of(ast::TypeKind::Reference);
      return two_strings(variant.payload.get(), out.label, out.field);
    }
    constexpr std::pair<Name, ast::TypeKind> kUnits[] = {{Name::Int, ast::TypeKind::Int},
                                                         {Name::Str, ast::TypeKind::Str},
                                                         {Name::Float, ast::TypeKind::Float},
                                                         {Name::Any, ast::TypeKind::Any}};
    for (const auto& [name, kind] : kUnits) {
      if (variant.name == names::text(name)) {
        out = ast::DslType::of(kind);  // the value under a unit variant's key is ignored
        return true;
      }
    }
    return fail(read_errors::unknown_type_variant(variant.name));
  }

  bool read(PyObject* v, ast::ResultStatus& out) {
    Variant variant;
    if (!read_variant(v, variant)) return false;
    if (variant.name == names::text(Name::Success)) {
      out = ast::ResultStatus::Success;
    } else if (variant.name == names::text(Name::Error)) {
      out = ast::ResultStatus::Error;
    } else {
      return fail(read_errors::unknown_status_variant(variant.name));
    }
    return true;
  }

  // ---- Records.

  bool read(PyObject* v, ast::SchemaField& out) {
    return record(v, {Name::name, Name::field_type}, 0, [&](std::size_t i, PyObject* f) {
      return i == 0 ? read(f, out.name) : read(f, out.field_type);
    });
  }

  bool read(PyObject* v, ast::FunctionParam& out) {
    return record(v, {Name::name, Name::param_type, Name::required}, 0,
                  [&](std::size_t i, PyObject* f) {
                    switch (i) {
                      case 0:
                        return read(f, out.name);
                      case 1:
                        return read(f, out.param_type);
                      default:
                        return read(f, out.required);
                    }
                  });
  }

  bool read(PyObject* v, ast::FunctionDef& out) {
    return record(v, {Name::name, Name::description, Name::inputs, Name::outputs}, 0,
                  [&](std::size_t i, PyObject* f) {
                    switch (i) {
                      case 0:
                        return read(f, out.name);
                      case 1:
                        return read(f, out.description);
                      case 2:
                        return read(f, out.inputs);
                      default:
                        return read(f, out.outputs);
                    }
                  });
  }

  bool read(PyObject* v, ast::SchemaBlock& out) {
    return record(v, {Name::id, Name::label, Name::fields}, 0, [&](std::size_t i, PyObject* f) {
      switch (i) {
        case 0:
          return read(f, out.id);
        case 1:
          return read(f, out.label);
        default:
          return read(f, out.fields);
      }
    });
  }

  bool read(PyObject* v, ast::DataBlock& out) {
    return record(v, {Name::schema_label, Name::records}, optional(0),
                  [&](std::size_t i, PyObject* f) {
                    return i == 0 ? read(f, out.schema_label) : read(f, out.records);
                  });
  }

  bool read(PyObject* v, ast::FunctionsBlock& out) {
    return record(v, {Name::functions}, 0,
                  [&](std::size_t, PyObject* f) { return read(f, out.functions); });
  }

  bool read(PyObject* v, ast::CallBlock& out) {
    return record(v, {Name::function_name, Name::arguments}, 0, [&](std::size_t i, PyObject* f) {
      return i == 0 ? read(f, out.function_name) : read(f, out.arguments);
    });
  }

  bool read(PyObject* v, ast::ResultBlock& out) {
    return record(v, {Name::output_schema, Name::records, Name::status, Name::error_message},
                  optional(3), [&](std::size_t i, PyObject* f) {
                    switch (i) {
                      case 0:
                        return read(f, out.output_schema);
                      case 1:
                        return read(f, out.records);
                      case 2:
                        return read(f, out.status);
                      default:
                        return read(f, out.error_message);
                    }
                  });
  }

  // ---- The message: a single-key mapping naming the variant.

  bool read(PyObject* v, ast::AgentMessage& out) {
    Variant variant;
    if (!read_variant(v, variant)) return false;
    int kind = -1;
    for (int i = 0; i <= static_cast<int>(Name::Result); ++i) {
      if (variant.name == names::text(static_cast<Name>(i))) kind = i;
    }
    if (kind < 0) return fail(read_errors::unknown_message_variant(variant.name));
    if (!variant.payload) return fail(read_errors::message_as_unit_variant());
    PyObject* payload = variant.payload.get();
    switch (kind) {
      case 0:
        return read(payload, out.emplace<ast::SchemaBlock>());
      case 1:
        return read(payload, out.emplace<ast::DataBlock>());
      case 2:
        return read(payload, out.emplace<ast::FunctionsBlock>());
      case 3:
        return read(payload, out.emplace<ast::CallBlock>());
      default:
        return read(payload, out.emplace<ast::ResultBlock>());
    }
  }

 private:
  // The variant name of an enum value; `payload` holds the value under the
  // key of the mapping form and stays null for the str form. `key` keeps the
  // str that `name` points into.
  struct Variant {
    Ref key;
    std::string_view name;
    Ref payload;
  };

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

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

  static constexpr unsigned optional(std::size_t field) { return 1u << field; }

  // A str's UTF-8, valid while the str lives.
  bool utf8(PyObject* v, std::string_view& out) {
    if (!PyUnicode_Check(v)) return wrong_kind(v, "PyString");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(v, &size);
    if (data == nullptr) return interpreter_failed();
    out = std::string_view(data, static_cast<std::size_t>(size));
    return true;
  }

  bool read_variant(PyObject* v, Variant& out) {
    if (PyUnicode_Check(v)) {
      out.key = Ref::borrow(v);
    } else if (is_mapping(v)) {
      const Py_ssize_t size = PyObject_Size(v);
      if (size < 0) return interpreter_failed();
      if (size != 1) return fail(read_errors::tagged_enum_needs_one_key());
      bool first = true;
      const bool ok = for_each_entry(v, [&](PyObject* key, PyObject* value) {
        if (!first) return true;  // a mapping that iterates more keys than its length says
        first = false;
        if (!PyUnicode_Check(key)) return fail(read_errors::dict_keys_must_be_str());
        out.key = Ref::borrow(key);
        out.payload = Ref::borrow(value);
        return true;
      });
      if (!walked(ok)) return false;
      if (!out.key) return fail(read_errors::tagged_enum_needs_one_key());
    } else {
      return fail(read_errors::expected_str_or_dict_for_enum());
    }
    return utf8(out.key.get(), out.name);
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
      if (!read(item.get(), i == 0 ? first : second)) return false;
    }
    return true;
  }

  // A mapping of field names to values, any order; `field(i, value)` reads
  // field i. Fields whose bit is set in `optional_mask` may be missing.
  template <std::size_t N, typename Field>
  bool record(PyObject* v, const Name (&fields)[N], unsigned optional_mask, Field&& field) {
    if (!is_mapping(v)) return wrong_kind(v, "Mapping");
    unsigned seen = 0;
    const bool ok = for_each_entry(v, [&](PyObject* key, PyObject* value) {
      if (!PyUnicode_Check(key)) return fail(read_errors::dict_keys_must_be_str());
      std::size_t i = 0;
      // Keys written as literals are interned, so most match by pointer.
      while (i < N && key != names::object(fields[i])) ++i;
      if (i == N) {
        std::string_view name;
        if (!utf8(key, name)) return false;
        i = 0;
        while (i < N && name != names::text(fields[i])) ++i;
        if (i == N) return true;  // not a field: skipped unread
      }
      if (seen & (1u << i)) return fail(read_errors::duplicate_field(names::text(fields[i])));
      seen |= 1u << i;
      return field(i, value);
    });
    if (!walked(ok)) return false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!(seen & (1u << i)) && !(optional_mask & (1u << i))) {
        return fail(read_errors::missing_field(names::text(fields[i])));
      }
    }
    return true;
  }
};

}  // namespace

Result<ast::AgentMessage, std::string> message_from_python(PyObject* object) {
  Reader reader;
  ast::AgentMessage message;
  if (!reader.read(object, message)) return fail(std::move(reader.error));
  return message;
}

}  // namespace quorvil::py
