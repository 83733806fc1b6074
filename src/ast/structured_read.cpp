// Reads one message from the JSON encoding of its structured form, given as a
// tape or a value tree, both keeping objects' members in text order with
// repeats.
//
// What is the same in every encoding lives in ast/structured_reader.h; this
// file says how a JSON value is taken apart and how its errors read, once
// for both ways of holding the JSON.

#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "ast/read_errors.h"
#include "ast/structured_read.h"
#include "ast/structured_reader.h"
#include "json_codec/tape.h"
#include "json_codec/writer.h"

namespace quorvil::ast {

namespace {

using namespace std::string_view_literals;
namespace errors = read_errors;

// What the adapter needs to tell apart in a JSON value.
enum class Shape { Null, True, False, Integer, Float, String, Array, Object };

// A value tree read with KeyOrder::TextOrder, looked at through handles.
class TreeView {
 public:
  using Handle = const json::Value*;

  static Shape shape(Handle v) {
    switch (v->kind()) {
      case json::Kind::Null: return Shape::Null;
      case json::Kind::Bool: return v->as_bool() ? Shape::True : Shape::False;
      case json::Kind::UInt:
      case json::Kind::Int: return Shape::Integer;
      case json::Kind::Float: return Shape::Float;
      case json::Kind::String: return Shape::String;
      case json::Kind::Array: return Shape::Array;
      case json::Kind::Object: return Shape::Object;
    }
    return Shape::Null;
  }
  static std::string_view string(Handle v) { return v->as_string(); }
  // A number as the JSON writer writes it.
  static void append_number(std::string& out, Handle v) {
    if (v->kind() == json::Kind::UInt) {
      json::append_uint(out, v->as_uint());
    } else if (v->kind() == json::Kind::Int) {
      json::append_int(out, v->as_int());
    } else {
      json::append_float(out, v->as_float());
    }
  }
  // An integer's value, when it fits 64 signed bits.
  static std::optional<std::int64_t> integer(Handle v) {
    if (v->kind() == json::Kind::Int) return v->as_int();
    if (v->as_uint() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(v->as_uint());
    return std::nullopt;
  }
  static std::size_t count(Handle v) { return v->is_array() ? v->as_array().size() : v->as_object().size(); }
  template <typename Each>
  static bool each_item(Handle v, Each&& each) {
    for (const json::Value& item : v->as_array()) {
      if (!each(&item)) return false;
    }
    return true;
  }
  template <typename Each>
  static bool each_member(Handle v, Each&& each) {
    for (const json::Member& m : v->as_object()) {
      if (!each(std::string_view(m.key), &m.value)) return false;
    }
    return true;
  }
};

// A tape, which keeps objects in text order with repeated keys as the tree
// above does. A handle is a node's index plus one: the null handle is 0.
class TapeView {
 public:
  using Handle = std::uint32_t;

  explicit TapeView(const json::Tape& tape) : tape_(tape) {}

  Shape shape(Handle v) const {
    switch (tape_.kind(v - 1)) {
      case json::NodeKind::Null: return Shape::Null;
      case json::NodeKind::True: return Shape::True;
      case json::NodeKind::False: return Shape::False;
      case json::NodeKind::Int: return Shape::Integer;
      case json::NodeKind::FloatText:
      case json::NodeKind::Float: return Shape::Float;
      case json::NodeKind::String: return Shape::String;
      case json::NodeKind::Array: return Shape::Array;
      case json::NodeKind::Object: return Shape::Object;
    }
    return Shape::Null;
  }
  std::string_view string(Handle v) const { return tape_.text(v - 1); }
  // Integers and floats in output form keep their text, which is what the
  // JSON writer writes for them.
  void append_number(std::string& out, Handle v) const {
    if (tape_.kind(v - 1) == json::NodeKind::Float) {
      json::append_float(out, tape_.float_value(v - 1));
    } else {
      out.append(tape_.text(v - 1));
    }
  }
  std::optional<std::int64_t> integer(Handle v) const {
    const std::string_view text = tape_.text(v - 1);
    std::int64_t value;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
  }
  std::size_t count(Handle v) const { return tape_.count(v - 1); }
  template <typename Each>
  bool each_item(Handle v, Each&& each) const {
    const std::uint32_t n = tape_.count(v - 1);
    std::uint32_t item = v;  // the node after the array's
    for (std::uint32_t i = 0; i < n; ++i, item = tape_.end(item)) {
      if (!each(item + 1)) return false;
    }
    return true;
  }
  template <typename Each>
  bool each_member(Handle v, Each&& each) const {
    const std::uint32_t n = tape_.count(v - 1);
    std::uint32_t key = v;  // the node after the object's
    for (std::uint32_t i = 0; i < n; ++i, key = tape_.end(key + 1)) {
      if (!each(tape_.text(key), key + 2)) return false;
    }
    return true;
  }

 private:
  const json::Tape& tape_;
};

// The JSON side of StructuredReader, over either view: wrong kinds are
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

  template <typename T, typename Each>
  bool list(Value v, std::vector<T>& out, Each&& each) {
    if (view_.shape(v) != Shape::Array) return fail(errors::invalid_type(describe(v), "a sequence"));
    out.clear();
    out.reserve(view_.count(v));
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

template <typename View>
Result<AgentMessage, Error> read_with(View view, typename View::Handle root) {
  JsonAdapter<View> adapter(view);
  AgentMessage message;
  if (!StructuredReader(adapter).read(root, message)) {
    return fail(Error{ErrorCode::InvalidMessage, std::move(adapter.error), std::nullopt});
  }
  return message;
}

}  // namespace

Result<AgentMessage, Error> read_message(const json::Value& value) { return read_with(TreeView{}, &value); }

Result<AgentMessage, Error> read_message(const json::Tape& tape) { return read_with(TapeView(tape), 1u); }

}  // namespace quorvil::ast
