#pragma once
// The one error of the core: what failed (a code a caller may branch on), the
// text the faces show as it is, and the byte offset in the input where the
// reader stopped, when it knows one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvil {

enum class ErrorCode : std::uint8_t {
  // Reading the notation (parser/parse_errors.h).
  InvalidBlockHeader,
  UnknownType,
  MalformedLine,
  MissingSchema,
  SchemaMismatch,
  UnexpectedEof,
  // JSON text that is not one value by the reader's rules (json_codec).
  InvalidJson,
  // A message's structured form, as JSON or as Python objects (ast/read_errors.h).
  InvalidMessage,
  // A document to import given as Python objects that is not one JSON value.
  InvalidDocument,
  // An import whose notation, or what it holds while it reads, would exceed
  // its bound.
  ImportTooLarge,
};

struct Error {
  ErrorCode code;
  std::string text;
  std::optional<std::size_t> offset;

  bool operator==(const Error&) const = default;
};

}  // namespace quorvil
