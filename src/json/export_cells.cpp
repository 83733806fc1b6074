#include "json/export_cells.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "json/export.h"
#include "json/reader.h"

namespace quorvil::json {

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

bool may_start_json_value(char c) {
  switch (c) {
    case '{': case '[': case '"': case '-': case 't': case 'f': case 'n':
    case ' ': case '\t': case '\n': case '\r':
      return true;
    default:
      return is_digit(c);
  }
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
  // Most cells are plain words or identifiers: settle the common shapes here
  // and keep the general reader for what may really be JSON.
  if (text.empty() || !may_start_json_value(text.front())) return Value(text);
  if (is_digit(text.front()) && text.size() <= 19 && (text.front() != '0' || text.size() == 1)) {
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc{} && end == text.data() + text.size()) return Value(number);
  }
  if (text == "true") return Value(true);
  if (text == "false") return Value(false);
  if (text == "null") return Value(Null{});
  auto read_back = read(text, KeyOrder::Sorted);
  if (read_back) return std::move(read_back).value();
  return Value(text);
}

}  // namespace quorvil::json
