#pragma once
// Reads one message from the JSON encoding of its structured form, through a
// view of JSON values. What is the same in every encoding lives in
// structured_reader.h; this header says how a JSON value is taken apart and
// how its errors read, once for every way of holding the JSON. The library
// holds it as a tape (structured_read.cpp); the tests read the same messages
// from a value tree through this adapter too, so both meet the same rules
// and texts.
//
// A view provides, objects' members in text order with repeats kept:
//   Handle                       a cheap handle to one value; Handle{} is the
//                                null handle
//   shape(v)                     the Shape of the value
//   string(v)                    a string's text
//   append_number(out, v)        a number as the JSON writer writes it
//   integer(v)                   an integer's value when it fits 64 signed
//                                bits, otherwise nullopt
//   count(v)                     an array's items or an object's members
//   each_item(v, each)           each(item) per item until one fails
//   each_member(v, each)         each(key, value) per member until one fails

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast/message.h"
#include "ast/read_errors.h"
#include "ast/structured_form.h"
#include "ast/structured_reader.h"
#include "core/result.h"

namespace quorvil::ast::json_read {

namespace errors = read_errors;

// What the adapter needs to tell apart in a JSON value.
enum class Shape { Null, True, False, Integer, Float, String, Array, Object };


// The JSON side of StructuredReader, over any view: wrong kinds are
// reported as "invalid type: {what was met}, expected {what belonged
// there}"; a record may also be an array of its field values in declared
// order.
template <typename View>
class JsonAdapter {
 public:
  using Value = typename View::Handle;

  explicit JsonAdapter(View view) : view_(view) {}

  std::string error;

  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  bool string(Value v, std::string& out) {
    std::string_view text;
    if (!string(v, text)) return false;
    out = text;
    return true;
  }

  // Valid while the view's storage is.
  bool string(Value v, std::string_view& out) {
    if (view_.shape(v) != Shape::String) return fail(errors::invalid_type(describe(v), "a string"));
    out = view_.string(v);
    return true;
  }

  bool is_null(Value v) const { return view_.shape(v) == Shape::Null; }

  bool boolean(Value v, bool& out) {
    const Shape shape = view_.shape(v);
    if (shape != Shape::True && shape != Shape::False) return fail(errors::invalid_type(describe(v), "a boolean"));
    out = shape == Shape::True;
    return true;
  }

  bool int32(Value v, std::int32_t& out) {
    if (view_.shape(v) != Shape::Integer) return fail(errors::invalid_type(describe(v), "i32"));
    const std::optional<std::int64_t> value = view_.integer(v);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return fail(errors::invalid_value(describe(v), "i32"));
    out = static_cast<std::int32_t>(*value);
    return true;
  }

  template <typename Reserve, typename Each>
  bool list(Value v, Reserve&& reserve, Each&& each) {
    if (view_.shape(v) != Shape::Array) return fail(errors::invalid_type(describe(v), "a sequence"));
    reserve(view_.count(v));
    return view_.each_item(v, each);
  }

  bool pair(Value v, std::string& first, std::string& second) {
    if (view_.shape(v) != Shape::Array) return fail(errors::invalid_type(describe(v), "a tuple of size 2"));
    return two_strings(v, first, second);
  }

  bool reference(Value v, std::string& label, std::string& field) {
    if (view_.shape(v) != Shape::Array) return fail(errors::invalid_type(describe(v), "tuple variant"));
    return two_strings(v, label, field);
  }

  // The value under a unit variant's key carries nothing and must be null.
  bool unit_payload(Value v) {
    if (view_.shape(v) == Shape::Null) return true;
    return fail(errors::invalid_type(describe(v), "unit"));
  }

  // A variant name as a string, or an object with the name as its one key.
  template <typename Each>
  bool tag(Value v, const form::EnumShape& shape, Each&& each) {
    const Shape met = view_.shape(v);
    if (met == Shape::String) return each(view_.string(v), Value{});
    if (met != Shape::Object) return fail(errors::invalid_type(describe(v), concat("enum ", shape.name)));
    const std::size_t members = view_.count(v);
    if (members != 1) return fail(errors::invalid_length(members, kSingleKey));
    return view_.each_member(v, [&](std::string_view key, Value value) { return each(key, value); });
  }

  // An object (keys by name, in any order) or an array of the field values
  // in declared order, exactly one per field.
  template <typename Each>
  bool record(Value v, const form::RecordShape& shape, Each&& each) {
    const Shape met = view_.shape(v);
    if (met == Shape::Object) {
      return view_.each_member(v, [&](std::string_view key, Value value) { return each(shape.index_of(key), value); });
    }
    const std::string struct_name = concat("struct ", shape.name);
    if (met != Shape::Array) return fail(errors::invalid_type(describe(v), struct_name));
    const std::size_t items = view_.count(v);
    const std::size_t n = shape.keys.size();
    if (items != n) {
      std::string expected = struct_name;
      expected.append(" with ");
      expected.push_back(static_cast<char>('0' + n));
      expected.append(n == 1 ? " element" : " elements");
      return fail(errors::invalid_length(items, expected));
    }
    std::size_t i = 0;
    return view_.each_item(v, [&](Value item) { return each(i++, item); });
  }

 private:
  static constexpr std::string_view kSingleKey = "map with a single key";

  static std::string concat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
  }

  // What a value is, for wrong-kind errors: "null", "boolean `true`",
  // "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
  std::string describe(Value v) const {
    switch (view_.shape(v)) {
      case Shape::Null:
        return "null";
      case Shape::True:
        return "boolean `true`";
      case Shape::False:
        return "boolean `false`";
      case Shape::Integer:
      case Shape::Float: {
        std::string out = view_.shape(v) == Shape::Integer ? "integer `" : "floating point `";
        view_.append_number(out, v);
        out.push_back('`');
        return out;
      }
      case Shape::String: {
        const std::string_view text = view_.string(v);
        std::string out;
        out.reserve(text.size() + 9);
        out = "string \"";
        out.append(text);
        out.push_back('"');
        return out;
      }
      case Shape::Array:
        return "sequence";
      case Shape::Object:
        return "map";
    }
    return {};
  }

  bool two_strings(Value v, std::string& first, std::string& second) {
    const std::size_t items = view_.count(v);
    if (items != 2) return fail(errors::invalid_length(items, "2 elements"));
    std::size_t i = 0;
    return view_.each_item(v, [&](Value item) { return string(item, i++ == 0 ? first : second); });
  }

  View view_;
};

// Reads exactly one message from the value at `root`: an AgentMessage, or
// an InputMessage whose cells are views of the view's strings. The error is
// InvalidMessage with the adapter's text.
template <typename Message = AgentMessage, typename View>
Result<Message, Error> read_with(View view, typename View::Handle root) {
  JsonAdapter<View> adapter(view);
  Message message;
  if (!StructuredReader(adapter).read(root, message)) {
    return fail(Error{ErrorCode::InvalidMessage, std::move(adapter.error), std::nullopt});
  }
  return message;
}

}  // namespace quorvil::ast::json_read
