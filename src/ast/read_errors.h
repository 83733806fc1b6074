#pragma once
// The error texts of reading a message back from its structured form. Both
// readers (JSON values here, Python objects in the module) format their errors
// through these, so the two faces report the same words.

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ast/structured_form.h"

namespace quorvil::ast::read_errors {

namespace detail {

inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t n = 0;
  for (auto p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (auto p : parts) out.append(p);
  return out;
}

inline std::string number(std::size_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

}  // namespace detail

// ---- Shared by both readers.

inline std::string missing_field(std::string_view field) {
  return detail::concat({"missing field `", field, "`"});
}

inline std::string duplicate_field(std::string_view field) {
  return detail::concat({"duplicate field `", field, "`"});
}

// "unknown variant `X`, expected `A` or `B`" for two variants, "..., expected
// one of `A`, `B`, `C`" for more, the names in the enum's variant order.
inline std::string unknown_variant(std::string_view name, const form::EnumShape& expected) {
  std::string out = detail::concat({"unknown variant `", name, "`, expected "});
  const auto& variants = expected.variants;
  if (variants.size() > 2) out.append("one of ");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i != 0) out.append(variants.size() == 2 ? " or " : ", ");
    out.push_back('`');
    out.append(form::text(variants[i]));
    out.push_back('`');
  }
  return out;
}

// A message kind given as a bare string, e.g. "Schema".
inline std::string message_as_unit_variant() {
  return "invalid type: unit variant, expected newtype variant";
}

// "Reference" given as a bare string.
inline std::string reference_as_unit_variant() {
  return "invalid type: unit variant, expected tuple variant";
}

// ---- The JSON reader's wrong-kind errors. `found` describes the value met
// (see the JSON reader: "null", "boolean `true`", "string \"x\"", "map", ...);
// `expected` what belonged there ("struct SchemaBlock", "a string", "i32", ...).

inline std::string invalid_type(std::string_view found, std::string_view expected) {
  return detail::concat({"invalid type: ", found, ", expected ", expected});
}

// A well-typed value outside its range, e.g. an id beyond 32 bits.
inline std::string invalid_value(std::string_view found, std::string_view expected) {
  return detail::concat({"invalid value: ", found, ", expected ", expected});
}

// An array of the wrong length: a pair, a Reference payload or a record in
// positional form.
inline std::string invalid_length(std::size_t length, std::string_view expected) {
  return detail::concat({"invalid length ", detail::number(length), ", expected ", expected});
}

// ---- The Python reader's own errors.

inline std::string expected_str_or_dict_for_enum() {
  return "expected either a str or dict for enum";
}

inline std::string tagged_enum_needs_one_key() {
  return "expected tagged enum dict to have exactly 1 key";
}

inline std::string dict_keys_must_be_str() { return "dict keys must have type str"; }

inline std::string sequence_length(std::size_t expected, std::size_t got) {
  return detail::concat(
      {"expected sequence of length ", detail::number(expected), ", got ", detail::number(got)});
}

// `type_name` is the Python type name of the value; `kind` one of "Mapping",
// "Sequence", "PyString".
inline std::string unexpected_type(std::string_view type_name, std::string_view kind) {
  return detail::concat(
      {"unexpected type: '", type_name, "' object cannot be converted to '", kind, "'"});
}

// A failed int conversion, e.g. "OverflowError: out of range integral type
// conversion attempted".
inline std::string conversion_error(std::string_view exception_type, std::string_view text) {
  return detail::concat({exception_type, ": ", text});
}

}  // namespace quorvil::ast::read_errors
