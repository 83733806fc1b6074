// Reads one message from the JSON encoding of its structured form, given as a
// value tree whose objects keep their members in text order with repeats.
//
// What is the same in every encoding lives in ast/structured_reader.h; this
// file says how a JSON value is taken apart and how its errors read.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ast/read_errors.h"
#include "ast/structured_json.h"
#include "ast/structured_reader.h"
#include "json_codec/writer.h"

namespace quorvil::ast {

namespace {

using namespace std::string_view_literals;
namespace errors = read_errors;
using json::Kind;
using json::Value;

// A number as "integer `5`" or "floating point `1.5`".
std::string describe_number(const Value& v) {
  std::string out = v.is_integer() ? "integer `" : "floating point `";
  if (v.kind() == Kind::UInt) {
    json::append_uint(out, v.as_uint());
  } else if (v.kind() == Kind::Int) {
    json::append_int(out, v.as_int());
  } else {
    json::append_float(out, v.as_float());
  }
  out.push_back('`');
  return out;
}

// What a value is, for wrong-kind errors: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt:
    case Kind::Int:
    case Kind::Float:
      return describe_number(v);
    case Kind::String: {
      std::string out;
      out.reserve(v.as_string().size() + 9);
      out = "string \"";
      out.append(v.as_string());
      out.push_back('"');
      return out;
    }
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return {};
}

constexpr std::string_view kSingleKey = "map with a single key";

// The JSON side of StructuredReader: wrong kinds are reported as "invalid
// type: {what was met}, expected {what belonged there}"; a record may also
// be an array of its field values in declared order.
class JsonAdapter {
 public:
  using Value = const json::Value*;

  std::string error;

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  bool string(Value v, std::string& out) {
    if (!v->is_string()) return fail(errors::invalid_type(describe(*v), "a string"));
    out = v->as_string();
    return true;
  }

  static bool is_null(Value v) { return v->is_null(); }

  bool boolean(Value v, bool& out) {
    if (v->kind() != Kind::Bool) return fail(errors::invalid_type(describe(*v), "a boolean"));
    out = v->as_bool();
    return true;
  }

  bool int32(Value v, std::int32_t& out) {
    if (v->kind() == Kind::UInt && v->as_uint() <= static_cast<std::uint64_t>(INT32_MAX)) {
      out = static_cast<std::int32_t>(v->as_uint());
      return true;
    }
    if (v->kind() == Kind::Int && v->as_int() >= INT32_MIN && v->as_int() <= INT32_MAX) {
      out = static_cast<std::int32_t>(v->as_int());
      return true;
    }
    if (v->is_integer()) return fail(errors::invalid_value(describe(*v), "i32"));
    return fail(errors::invalid_type(describe(*v), "i32"));
  }

  template <typename T, typename Each>
  bool list(Value v, std::vector<T>& out, Each&& each) {
    if (!v->is_array()) return fail(errors::invalid_type(describe(*v), "a sequence"));
    const json::Array& items = v->as_array();
    out.clear();
    out.reserve(items.size());
    for (const json::Value& item : items) {
      if (!each(&item)) return false;
    }
    return true;
  }

  bool pair(Value v, std::string& first, std::string& second) {
    if (!v->is_array()) return fail(errors::invalid_type(describe(*v), "a tuple of size 2"));
    return two_strings(v->as_array(), first, second);
  }

  bool reference(Value v, std::string& label, std::string& field) {
    if (!v->is_array()) return fail(errors::invalid_type(describe(*v), "tuple variant"));
    return two_strings(v->as_array(), label, field);
  }

  // The value under a unit variant's key carries nothing and must be null.
  bool unit_payload(Value v) {
    if (v->is_null()) return true;
    return fail(errors::invalid_type(describe(*v), "unit"));
  }

  // A variant name as a string, or an object with the name as its one key.
  template <typename Each>
  bool tag(Value v, const form::EnumShape& shape, Each&& each) {
    if (v->is_string()) return each(std::string_view(v->as_string()), Value{});
    if (!v->is_object()) {
      return fail(errors::invalid_type(describe(*v), concat("enum ", shape.name)));
    }
    const json::Object& members = v->as_object();
    if (members.size() != 1) return fail(errors::invalid_length(members.size(), kSingleKey));
    return each(std::string_view(members.front().key), &members.front().value);
  }

  // An object (keys by name, in any order) or an array of the field values
  // in declared order, exactly one per field.
  template <typename Each>
  bool record(Value v, const form::RecordShape& shape, Each&& each) {
    if (v->is_object()) {
      for (const json::Member& m : v->as_object()) {
        if (!each(shape.index_of(m.key), &m.value)) return false;
      }
      return true;
    }
    const std::string struct_name = concat("struct ", shape.name);
    if (!v->is_array()) return fail(errors::invalid_type(describe(*v), struct_name));
    const json::Array& items = v->as_array();
    const std::size_t n = shape.keys.size();
    if (items.size() != n) {
      std::string expected = struct_name;
      expected.append(" with ");
      expected.push_back(static_cast<char>('0' + n));
      expected.append(n == 1 ? " element" : " elements");
      return fail(errors::invalid_length(items.size(), expected));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!each(i, &items[i])) return false;
    }
    return true;
  }

 private:
  static std::string concat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
  }

  bool two_strings(const json::Array& items, std::string& first, std::string& second) {
    if (items.size() != 2) return fail(errors::invalid_length(items.size(), "2 elements"));
    return string(&items[0], first) && string(&items[1], second);
  }
};

}  // namespace

Result<AgentMessage, std::string> read_message(const json::Value& value) {
  JsonAdapter adapter;
  AgentMessage message;
  if (!StructuredReader(adapter).read(&value, message)) return fail(std::move(adapter.error));
  return message;
}

}  // namespace quorvil::ast
