#include "json/export_cells.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>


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

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_json_space_right(std::string_view text) {
  while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
  return text;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
// Sets `integral` when there is neither fraction nor exponent.
bool is_json_number(std::string_view text, bool& integral) {
  std::size_t i = 0;
  integral = true;
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size() || !is_digit(text[i])) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  if (i < text.size() && text[i] == '.') {
    integral = false;
    std::size_t start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == start) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    integral = false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == start) return false;
  }
  return i == text.size();
}

void set_form(CellValue& out, CellForm form, std::string_view text = {}) {
  out.form = form;
  out.text = text;
}

void set_uint(CellValue& out, std::uint64_t u) {
  out.form = CellForm::UInt;
  out.number.u = u;
}

void set_int(CellValue& out, std::int64_t i) {
  out.form = CellForm::Int;
  out.number.i = i;
}

void set_float(CellValue& out, double d) {
  out.form = CellForm::Float;
  out.number.d = d;
}

// A double that has a JSON form: finite values as Float, others as null.
void set_double(CellValue& out, double d) {
  if (std::isfinite(d)) {
    set_float(out, d);
  } else {
    set_form(out, CellForm::Null);
  }
}

// A JSON number as the JSON reader reads it: integers that fit stay integers
// ("-0" is the float -0.0), everything else is a double, and a magnitude
// beyond the double range does not read (false).
bool json_number_reading(std::string_view number, bool integral, CellValue& out) {
  const char* first = number.data();
  const char* last = first + number.size();
  const bool negative = number.front() == '-';
  if (integral) {
    if (negative && number.size() == 2 && number[1] == '0') {
      set_float(out, -0.0);
      return true;
    }
    // Up to 18 digits always fit; JSON has no leading zeros, so the text is
    // already the written form.
    bool fits = number.size() <= 19;
    if (!fits && negative) {
      std::int64_t i;
      auto r = std::from_chars(first, last, i);
      fits = r.ec == std::errc() && r.ptr == last;
    } else if (!fits) {
      std::uint64_t u;
      auto r = std::from_chars(first, last, u);
      fits = r.ec == std::errc() && r.ptr == last;
    }
    if (fits) {
      set_form(out, negative ? CellForm::IntText : CellForm::UIntText, number);
      return true;
    }
  } else if (is_written_float(number)) {
    set_form(out, CellForm::FloatText, number);
    return true;
  }
  double d;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc() && r.ptr == last) {
    set_float(out, d);
    return true;
  }
  if (r.ec == std::errc::result_out_of_range && !overflows(number.substr(negative ? 1 : 0))) {
    set_float(out, negative ? -0.0 : 0.0);
    return true;
  }
  return false;
}

}  // namespace

bool is_written_float(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t int_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::size_t int_digits = i - int_start;
  if (int_digits == 0 || int_digits > 15 || (int_digits > 1 && text[int_start] == '0')) return false;
  if (i == text.size() || text[i] != '.') return false;
  const std::size_t frac_start = ++i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const std::size_t frac_digits = i - frac_start;
  if (i != text.size() || frac_digits == 0) return false;
  const bool whole = frac_digits == 1 && text[frac_start] == '0';
  if (!whole && text.back() == '0') return false;
  if (text[int_start] != '0') return whole || int_digits + frac_digits <= 15;
  if (whole) return true;  // 0.0, -0.0
  // Below 1: at most four zeros before the first significant digit (1e-5 is
  // the least value written without an exponent), at most 15 digits after it.
  std::size_t zeros = 0;
  while (text[frac_start + zeros] == '0') ++zeros;
  return zeros <= 4 && frac_digits - zeros <= 15;
}

bool integer_reading(std::string_view cell, CellValue& out) {
  std::string_view digits = cell;
  const bool negative = take_sign(digits);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!is_digit(c)) return false;
  }
  // The written form: no "+", no leading zero, not "-0". Up to 18 digits
  // always fit the signed range.
  const bool written_form = cell.front() != '+' && (digits.front() != '0' || (digits.size() == 1 && !negative));
  if (written_form && digits.size() <= 18) {
    set_form(out, negative ? CellForm::IntText : CellForm::UIntText, cell);
    return true;
  }
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc{} || end != digits.data() + digits.size()) return false;
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative || magnitude == 0) {
    if (magnitude > kMaxPositive) return false;
    set_uint(out, magnitude);
    return true;
  }
  if (magnitude > kMaxPositive + 1) return false;
  // -(2^63) has no positive counterpart; go through the unsigned negation.
  set_int(out, static_cast<std::int64_t>(~magnitude + 1));
  return true;
}

bool float_reading(std::string_view cell, CellValue& out) {
  if (is_written_float(cell)) {
    set_form(out, CellForm::FloatText, cell);
    return true;
  }
  std::string_view body = cell;
  const bool negative = take_sign(body);
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity") ||
      equals_ignoring_ascii_case(body, "nan")) {
    set_form(out, CellForm::Null);
    return true;
  }
  if (!is_decimal_number(body)) return false;
  double value = 0.0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc{} || end != body.data() + body.size()) {
    return false;
  }
  set_double(out, negative ? -value : value);
  return true;
}

void parse_value_string(std::string_view text, CellValue& out) {
  // Most cells are words, identifiers, plain numbers or dates. Settle every
  // cell that cannot be JSON, or is a number or literal, from its shape; only
  // what may really be a JSON string, array or object goes to the reader.
  set_form(out, CellForm::String, text);
  if (text.empty()) return;
  const char first = text.front();
  if (first == 't' || first == 'f' || first == 'n') {
    std::string_view word = trim_json_space_right(text);
    if (word == "true") set_form(out, CellForm::True);
    if (word == "false") set_form(out, CellForm::False);
    if (word == "null") set_form(out, CellForm::Null);
    return;
  }
  if (first == '-' || is_digit(first)) {
    std::string_view number = trim_json_space_right(text);
    bool integral = false;
    if (is_json_number(number, integral) && json_number_reading(number, integral, out)) return;
    set_form(out, CellForm::String, text);
    return;
  }
  if (first == '"' || first == '[' || first == '{' || is_json_space(first)) set_form(out, CellForm::Json, text);
}

}  // namespace quorvil::json
