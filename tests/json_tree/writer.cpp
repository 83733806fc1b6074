/*
 * Appends a value tree to a string as JSON without added whitespace. append_value chooses by kind,
 * and containers call it again for their elements, so nesting uses the machine stack. A container
 * of scalars whose worst-case size is within kMaxRoom is written through one Room; others go piece
 * by piece. Members keep their stored order, repeats included.
 */
#include "json_tree/writer.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace quorvil::json {

namespace {

char* write_literal(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

bool is_container(const Value& value) { return value.is_array() || value.is_object(); }

// The most bytes a scalar takes; containers are not written through room.
std::size_t scalar_room(const Value& value) {
  // The number size also serves for null, true and false, at most 5 bytes long.
  return value.is_string() ? max_string_size(value.as_string().size()) : kMaxNumberSize;
}

char* write_scalar(char* out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return write_literal(out, "null");
    case Kind::Bool:
      return write_literal(out, value.as_bool() ? "true" : "false");
    case Kind::UInt:
      return std::to_chars(out, out + kMaxNumberSize, value.as_uint()).ptr;
    case Kind::Int:
      return std::to_chars(out, out + kMaxNumberSize, value.as_int()).ptr;
    case Kind::Float:
      return write_float(out, value.as_float());
    case Kind::String:
      return write_string(out, value.as_string());
    case Kind::Array:
    case Kind::Object:
      break;
  }
  return out;
}

// Room for a run of scalars is made once and written through a pointer, as
// records (objects of scalars) and coordinate lists (arrays of numbers) are
// most of a document. Past kMaxRoom, and for members that hold containers,
// text is appended piece by piece.
constexpr std::size_t kMaxRoom = std::size_t{1} << 16;

// Grows the string to the worst case at once, then trims it on destruction to where the pointer
// stopped. While a Room lives, nothing else may change the string: a reallocation would leave the
// pointer dangling.
class Room {
 public:
  Room(std::string& out, std::size_t size) : out_(out), start_(out.size()) {
    out_.resize(start_ + size);
    p_ = out_.data() + start_;
  }
  ~Room() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  // Returned by reference, since the destructor takes the final length from this same pointer.
  char*& at() { return p_; }

 private:
  std::string& out_;
  std::size_t start_;
  char* p_;
};

void append_scalar(std::string& out, const Value& value) {
  if (!value.is_string()) {
    char buf[kMaxNumberSize];
    out.append(buf, write_scalar(buf, value));
  } else if (value.as_string().size() > kMaxRoom) {
    append_string(out, value.as_string());
  } else {
    Room room(out, scalar_room(value));
    room.at() = write_scalar(room.at(), value);
  }
}

void append_array(std::string& out, const Array& array) {
  // Two brackets and a comma per element, one comma more than needed. An empty array gives 2,
  // exactly the size of [].
  std::size_t size = 2 + array.size();
  for (const Value& v : array) {
    if (is_container(v)) {
      // Any size above the limit selects the piecewise path below.
      size = kMaxRoom + 1;
      break;
    }
    size += scalar_room(v);
    // The partial sum already decides the path, so a long array is not measured to its end.
    if (size > kMaxRoom) break;
  }
  if (size <= kMaxRoom) {
    Room room(out, size);
    char*& p = room.at();
    *p++ = '[';
    for (std::size_t i = 0; i < array.size(); ++i) {
      if (i > 0) *p++ = ',';
      p = write_scalar(p, array[i]);
    }
    *p++ = ']';
    return;
  }
  out.push_back('[');
  bool first = true;
  for (const Value& v : array) {
    if (!first) out.push_back(',');
    first = false;
    append_value(out, v);
  }
  out.push_back(']');
}

void append_object(std::string& out, const Object& object) {
  // Two braces, then a colon and a comma for each member: three members start at 8 bytes, before
  // keys and values.
  std::size_t size = 2 + object.size() * 2;
  for (const Member& m : object) {
    if (is_container(m.value)) {
      size = kMaxRoom + 1;
      break;
    }
    size += max_string_size(m.key.size()) + scalar_room(m.value);
    if (size > kMaxRoom) break;
  }
  if (size <= kMaxRoom) {
    Room room(out, size);
    char*& p = room.at();
    *p++ = '{';
    for (std::size_t i = 0; i < object.size(); ++i) {
      if (i > 0) *p++ = ',';
      p = write_string(p, object[i].key);
      *p++ = ':';
      p = write_scalar(p, object[i].value);
    }
    *p++ = '}';
    return;
  }
  out.push_back('{');
  bool first = true;
  for (const Member& m : object) {
    if (m.key.size() <= kMaxRoom) {
      // The extra 2 bytes are the comma and the colon. This Room must end with its block, before
      // append_value grows the same string.
      Room room(out, 2 + max_string_size(m.key.size()));
      char*& p = room.at();
      if (!first) *p++ = ',';
      p = write_string(p, m.key);
      *p++ = ':';
    } else {
      if (!first) out.push_back(',');
      append_string(out, m.key);
      out.push_back(':');
    }
    first = false;
    append_value(out, m.value);
  }
  out.push_back('}');
}

}  // namespace

void append_value(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Array:
      append_array(out, value.as_array());
      return;
    case Kind::Object:
      append_object(out, value.as_object());
      return;
    default:
      append_scalar(out, value);
      return;
  }
}

}  // namespace quorvil::json
