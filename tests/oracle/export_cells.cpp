#include "oracle/export_cells.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "json_tree/reader.h"
#include "oracle/export.h"

namespace quorvil::json::oracle {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Removes one leading "+" or "-"; reports whether it was "-".
bool take_sign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// Checks the decimal grammar: digits with at most one point and at least one
// digit in all, then an optional exponent with at least one digit.
// std::from_chars alone would accept "inf", "nan" and a dangling "e", and
// stop early instead of failing on trailing text.
bool is_decimal_number(std::string_view text) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

// For a well-formed decimal number that std::from_chars found out of range:
// whether it was too large (rather than too small) for a double. Decided by
// the decimal exponent of the first significant digit, which is far from zero
// whenever the range is exceeded; saturating arithmetic keeps absurdly long
// exponents from wrapping.
bool overflows(std::string_view text) {
  constexpr std::int64_t kClamp = std::int64_t{1} << 40;
  std::int64_t leading = 0;  // exponent of the first significant digit, before "e"
  bool found = false;
  std::int64_t integer_digits = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (found) {
      if (integer_digits < kClamp) ++integer_digits;
    } else if (text[i] != '0') {
      found = true;
      integer_digits = 1;
    }
  }
  if (found) {
    leading = integer_digits - 1;
  } else if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      if (leading > -kClamp) --leading;
      if (text[i] != '0') break;
    }
  }
  while (i < text.size() && text[i] != 'e' && text[i] != 'E') ++i;
  std::int64_t exponent = 0;
  if (i < text.size()) {
    std::string_view rest = text.substr(i + 1);
    bool negative = take_sign(rest);
    for (char c : rest) {
      if (exponent < kClamp) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  return leading + exponent > 0;
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_json_space_right(std::string_view text) {
  while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
  return text;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size() || !is_digit(text[i])) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  if (i < text.size() && text[i] == '.') {
    std::size_t start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == start) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == start) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<Value> read_integer(std::string_view cell) {
  std::string_view digits = cell;
  bool negative = take_sign(digits);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative || magnitude == 0) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return Value(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  // -(2^63) has no positive counterpart; go through the unsigned negation.
  return Value(static_cast<std::int64_t>(~magnitude + 1));
}

std::optional<Value> read_float(std::string_view cell) {
  std::string_view body = cell;
  bool negative = take_sign(body);
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity") ||
      equals_ignoring_ascii_case(body, "nan")) {
    return Value(Null{});
  }
  if (!is_decimal_number(body)) return std::nullopt;
  double value = 0.0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value,
                                      std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc{} || end != body.data() + body.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return Value(Null{});
  return Value(negative ? -value : value);
}

Value convert_cell(ast::TypeKind kind, std::string_view cell) {
  std::optional<Value> typed;
  if (kind == ast::TypeKind::Int) typed = read_integer(cell);
  if (kind == ast::TypeKind::Float) typed = read_float(cell);
  if (typed) return std::move(*typed);
  return parse_value_string(cell);
}

Value parse_value_string(std::string_view text) {
  // Most cells are words, identifiers, plain numbers or dates. Settle every
  // cell that cannot be JSON, or is a plain integer or literal, from its
  // shape; only what may really be JSON goes to the reader.
  if (text.empty()) return Value(text);
  const char first = text.front();
  if (first == 't' || first == 'f' || first == 'n') {
    std::string_view word = trim_json_space_right(text);
    if (word == "true") return Value(true);
    if (word == "false") return Value(false);
    if (word == "null") return Value(Null{});
    return Value(text);
  }
  if (first == '-' || is_digit(first)) {
    std::string_view number = trim_json_space_right(text);
    if (!is_json_number(number)) return Value(text);
    if (first != '-' && number.size() <= 19) {
      // At most 19 digits always fit 64 bits unsigned.
      std::uint64_t value = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (error == std::errc{} && end == number.data() + number.size()) return Value(value);
    }
  } else if (first != '"' && first != '[' && first != '{' && !is_json_space(first)) {
    return Value(text);
  }
  auto read_back = read(text, KeyOrder::Sorted);
  if (read_back) return std::move(read_back).value();
  return Value(text);
}

}  // namespace quorvil::json::oracle
