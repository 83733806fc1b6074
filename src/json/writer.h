#pragma once
// The one way the library writes JSON text: compact, fixed escaping, fixed
// number forms. Objects are written in the member order they hold, so a
// document (sorted objects) comes out with sorted keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorvil::json {

// Appends a quoted, escaped JSON string.
void append_string(std::string& out, std::string_view text);

// The most bytes a quoted, escaped string of `size` bytes takes (every byte
// written as \u00XX, and the quotes).
constexpr std::size_t max_string_size(std::size_t size) noexcept { return 6 * size + 2; }

// Writes the quoted, escaped string at `out`, which must have room for
// max_string_size(text.size()) bytes, and returns the end of what it wrote.
char* write_string(char* out, std::string_view text) noexcept;

void append_uint(std::string& out, std::uint64_t value);
void append_int(std::string& out, std::int64_t value);

// Shortest text that reads back as the same double: plain notation with at
// least one fractional digit when the decimal exponent is in [-5, 15],
// otherwise d[.ddd]e(+|-)x. Non-finite values have no JSON form and are
// written as null.
void append_float(std::string& out, double value);

// Appends the compact JSON text of a value. Recursion follows the depth of the
// tree, which every producer of trees in this library bounds.
void append_value(std::string& out, const Value& value);

inline std::string to_text(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace quorvil::json
