#include "parser/parse_error.h"

#include <charconv>
#include <string_view>

namespace quorvil::parser {

namespace {

void append_count(std::string& out, std::uint64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

std::string with_payload(std::string_view prefix, const std::string& payload) {
  std::string out;
  out.reserve(prefix.size() + payload.size());
  out.append(prefix).append(payload);
  return out;
}

}  // namespace

std::string ParseError::display() const {
  switch (kind) {
    case ParseErrorKind::InvalidBlockHeader:
      return with_payload("Invalid block header: ", text);
    case ParseErrorKind::UnknownType:
      return with_payload("Unknown type: ", text);
    case ParseErrorKind::MalformedLine:
      return with_payload("Malformed line: ", text);
    case ParseErrorKind::MissingSchema:
      return "Missing schema for data block";
    case ParseErrorKind::SchemaMismatch: {
      std::string out = "Schema mismatch: expected ";
      append_count(out, expected);
      out += " fields, found ";
      append_count(out, found);
      return out;
    }
    case ParseErrorKind::UnexpectedEof:
      return "Unexpected End of File";
  }
  return {};
}

}  // namespace quorvil::parser
