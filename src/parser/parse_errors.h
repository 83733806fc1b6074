#pragma once
// The parser's error: one value ends the whole parse.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quorvil::parser {

enum class ParseErrorKind : std::uint8_t {
  InvalidBlockHeader,
  UnknownType,
  MalformedLine,
  MissingSchema,
  SchemaMismatch,
  UnexpectedEof,
};

struct ParseError {
  ParseErrorKind kind;
  std::string text;              // payload of InvalidBlockHeader, UnknownType, MalformedLine
  std::uint64_t expected = 0;    // SchemaMismatch
  std::uint64_t found = 0;       // SchemaMismatch

  // The fixed display text, e.g. "Unknown type: date"; this is what Python
  // callers see.
  std::string display() const;

  bool operator==(const ParseError&) const = default;

  static ParseError unknown_type(std::string_view type_text) {
    return {ParseErrorKind::UnknownType, std::string(type_text)};
  }
  // The payload is `message` followed by the quoted line or definition, e.g.
  // malformed_line("Expected IN, found: ", line).
  static ParseError malformed_line(std::string_view message, std::string_view quoted = {}) {
    std::string payload;
    payload.reserve(message.size() + quoted.size());
    payload.append(message).append(quoted);
    return {ParseErrorKind::MalformedLine, std::move(payload)};
  }
  static ParseError schema_mismatch(std::uint64_t expected, std::uint64_t found) {
    return {ParseErrorKind::SchemaMismatch, {}, expected, found};
  }
  static ParseError unexpected_eof() { return {ParseErrorKind::UnexpectedEof, {}}; }
};

}  // namespace quorvil::parser
