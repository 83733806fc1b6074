#pragma once
// The JSON value tree, which the tests and the oracles (tests/oracle) hold
// beside the library's tape: what reader.h makes and writer.h writes, what
// the export's tree sink (export_tree.h) builds and tree_read.h reads a
// message from.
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

  // Defined below Member: clang instantiates the variant's constructors
  // where they are written and needs Member complete by then.
  Value();
  Value(Null);
  Value(bool b);
  Value(std::uint64_t u);
  Value(std::int64_t i);
  Value(double d);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);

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

  // Spelled out so that emplace_back(key, value) also builds with clang 14,
  // which lacks C++20 parenthesized aggregate initialization.
  Member() = default;
  Member(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}

  bool operator==(const Member&) const = default;
};

inline Value::Value() = default;
inline Value::Value(Null) {}
inline Value::Value(bool b) : data(b) {}
inline Value::Value(std::uint64_t u) : data(u) {}
inline Value::Value(std::int64_t i) : data(i) {}
inline Value::Value(double d) : data(d) {}
inline Value::Value(std::string s) : data(std::move(s)) {}
inline Value::Value(std::string_view s) : data(std::string(s)) {}
inline Value::Value(const char* s) : data(std::string(s)) {}
inline Value::Value(Array a) : data(std::move(a)) {}
inline Value::Value(Object o) : data(std::move(o)) {}

// Lookup in a sorted object (binary search).
const Value* find(const Object& object, std::string_view key);

// Insert or replace in a sorted object, keeping it sorted.
void set(Object& object, std::string key, Value value);

// Turns an object in text order (repeats kept) into document form: sorted by
// key bytes, the last of repeated keys kept.
void sort_last_wins(Object& object);

}  // namespace quorvil::json
