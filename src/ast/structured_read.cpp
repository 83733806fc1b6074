// Reads one message from the JSON encoding of its structured form, held as
// a tape: the tape's view for the JSON adapter (json_adapter.h).

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ast/json_adapter.h"
#include "ast/structured_read.h"
#include "json_codec/tape.h"
#include "json_codec/writer.h"

namespace quorvil::ast {

namespace {

using json_read::Shape;

// A tape, which keeps objects in text order with repeated keys. A handle is
// a node's index plus one: the null handle is 0.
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

}  // namespace

Result<InputMessage, Error> read_message(const json::Tape& tape) {
  return json_read::read_with<InputMessage>(TapeView(tape), 1u);
}

}  // namespace quorvil::ast
