#pragma once
// The parser's error: one value ends the whole parse.

#include <cstdint>
#include <string>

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
};

}  // namespace quorvil::parser
