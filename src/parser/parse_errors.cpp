/*
 * Builds the parser's error values, pairing a code with finished display text so that callers
 * format nothing later. Errors that quote input go through one helper, which copies the pieces
 * into an owned string; the error therefore does not depend on the parsed text staying alive.
 */
#include "parser/parse_errors.h"

#include <charconv>
#include <string>

namespace quorvil::parser::parse_errors {

namespace {

void append_count(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so the conversion always fits and its error code needs
  // no check. No terminating null is written; r.ptr marks the end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

Error with_payload(ErrorCode code, std::string_view prefix, std::string_view payload,
                   std::string_view more = {}) {
  std::string text;
  text.reserve(prefix.size() + payload.size() + more.size());
  text.append(prefix).append(payload).append(more);
  return {code, std::move(text), std::nullopt};
}

}  // namespace

Error invalid_block_header(std::string_view header) {
  return with_payload(ErrorCode::InvalidBlockHeader, "Invalid block header: ", header);
}

Error unknown_type(std::string_view type_text) {
  return with_payload(ErrorCode::UnknownType, "Unknown type: ", type_text);
}

Error malformed_line(std::string_view message, std::string_view quoted) {
  return with_payload(ErrorCode::MalformedLine, "Malformed line: ", message, quoted);
}

Error missing_schema() { return {ErrorCode::MissingSchema, "Missing schema for data block", std::nullopt}; }

// For example, 3 and 2 give "Schema mismatch: expected 3 fields, found 2".
Error schema_mismatch(std::uint64_t expected, std::uint64_t found) {
  std::string text = "Schema mismatch: expected ";
  append_count(text, expected);
  text += " fields, found ";
  append_count(text, found);
  return {ErrorCode::SchemaMismatch, std::move(text), std::nullopt};
}

Error unexpected_eof() { return {ErrorCode::UnexpectedEof, "Unexpected End of File", std::nullopt}; }

}  // namespace quorvil::parser::parse_errors
