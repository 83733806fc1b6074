#include <array>
#include <utility>

#include "parser/block_readers.h"
#include "parser/cut.h"
#include "parser/parameter_list.h"
#include "parser/parser.h"

namespace quorvil::parser {

namespace {

// Prefix tests: "[SCHEMA" without its colon, and "[DATA]x" ends the block too.
bool is_block_header(std::string_view line) noexcept {
  static constexpr std::array<std::string_view, 5> kHeaders = {"[FUNCTIONS]", "[DATA]", "[SCHEMA", "[CALL]",
                                                                "[RESULT]"};
  for (std::string_view header : kHeaders) {
    if (line.starts_with(header)) return true;
  }
  return false;
}

bool is_function_header(std::string_view line) noexcept {
  return line.starts_with('[') && line.ends_with(']') && !is_block_header(line);
}

// Takes the next line, which must begin with `prefix` ("IN[" or "OUT["), and
// reads its parameters.
Result<std::vector<ast::FunctionParam>, Error> read_params(LineCursor& lines, std::string_view prefix,
                                                                std::string_view expected) {
  auto line = take_line(lines);
  if (!line) return fail(std::move(line).error());
  if (!line.value().starts_with(prefix)) return fail(parse_errors::malformed_line(expected, line.value()));
  return parse_parameter_list(line.value());
}

Result<ast::FunctionDef, Error> read_function(std::string_view header, LineCursor& lines) {
  ast::FunctionDef def;
  def.name = std::string(strip_brackets(header));

  auto desc = take_line(lines);
  if (!desc) return fail(std::move(desc).error());
  std::string_view d = desc.value();
  // "DESC[" itself ends in "[", so a line that passes holds at least six bytes.
  if (!d.starts_with("DESC[") || !d.ends_with(']')) {
    return fail(parse_errors::malformed_line("Expected DESC, found: ", d));
  }
  // Only the one closing bracket goes: "DESC[Gets [x]]" describes "Gets [x]".
  def.description = std::string(d.substr(5, d.size() - 6));

  auto inputs = read_params(lines, "IN[", "Expected IN, found: ");
  if (!inputs) return fail(std::move(inputs).error());
  def.inputs = std::move(inputs).value();

  auto outputs = read_params(lines, "OUT[", "Expected OUT, found: ");
  if (!outputs) return fail(std::move(outputs).error());
  def.outputs = std::move(outputs).value();
  return def;
}

}  // namespace

Result<ast::FunctionsBlock, Error> read_functions_block(LineCursor& lines) {
  ast::FunctionsBlock block;
  while (auto line = lines.peek()) {
    if (line->empty()) {
      lines.next();
      continue;
    }
    // Anything but a function header ends the block and is left to the main loop.
    if (!is_function_header(*line)) break;
    lines.next();
    auto def = read_function(*line, lines);
    if (!def) return fail(std::move(def).error());
    block.functions.push_back(std::move(def).value());
  }
  return block;
}

}  // namespace quorvil::parser
