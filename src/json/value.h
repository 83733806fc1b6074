#pragma once
// The JSON value tree shared by the reader, the writer, the export, the import
// and the Python face.
//
// An Object is a vector of members. Documents keep members sorted by the UTF-8
// bytes of their keys with no repeats (std::string compares bytes as unsigned,
// so upper case sorts before lower case). The reader can also hand out objects
// in text order with repeats kept, for callers that must see keys as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvil::json {

struct Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

struct Null {
  bool operator==(const Null&) const = default;
};

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

struct Value {
  // Alternative order matches Kind.
  std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data;

  Value() = default;
  Value(Null) {}
  Value(bool b) : data(b) {}
  Value(std::uint64_t u) : data(u) {}
  Value(std::int64_t i) : data(i) {}
  Value(double d) : data(d) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(std::string_view s) : data(std::string(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(Array a) : data(std::move(a)) {}
  Value(Object o) : data(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(data.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_integer() const { return kind() == Kind::UInt || kind() == Kind::Int; }

  bool as_bool() const { return std::get<bool>(data); }
  std::uint64_t as_uint() const { return std::get<std::uint64_t>(data); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data); }
  double as_float() const { return std::get<double>(data); }
  const std::string& as_string() const { return std::get<std::string>(data); }
  std::string& as_string() { return std::get<std::string>(data); }
  const Array& as_array() const { return std::get<Array>(data); }
  Array& as_array() { return std::get<Array>(data); }
  const Object& as_object() const { return std::get<Object>(data); }
  Object& as_object() { return std::get<Object>(data); }

  // Structural equality; floats compare by bit pattern so that -0.0 != 0.0.
  friend bool operator==(const Value& a, const Value& b);
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// Lookup in a sorted object (binary search).
const Value* find(const Object& object, std::string_view key);

// Insert or replace in a sorted object, keeping it sorted.
void set(Object& object, std::string key, Value value);

// Turns an object in text order (repeats kept) into document form: sorted by
// key bytes, the last of repeated keys kept.
void sort_last_wins(Object& object);

}  // namespace quorvil::json
