/*
 * Reads one call block: a bracketed function name, then KEY:VALUE lines stored in their order,
 * repeated keys included, up to a blank line, a "[" line or the end of the text.
 */
#include <utility>

#include "parser/block_readers.h"
#include "parser/cut.h"

namespace quorvil::parser {

Result<ast::CallBlock, Error> read_call_block(LineCursor& lines) {
  ast::CallBlock call;
  auto header = take_line(lines);
  if (!header) return fail(std::move(header).error());
  std::string_view name = header.value();
  if (!name.starts_with('[') || !name.ends_with(']')) {
    return fail(parse_errors::malformed_line("Expected [FunctionName], found: ", name));
  }
  call.function_name = std::string(strip_brackets(name));

  std::optional<std::string_view> line;
  // Peeked, and taken only after its pair is stored, so the line that ends the run stays for the
  // main loop.
  while ((line = lines.peek()) && !ends_lines_run(*line)) {
    // Only the first ":" separates: "time:12:30" has the value "12:30".
    auto pair = cut_at_first(*line, ':');
    if (!pair) return fail(parse_errors::malformed_line("Expected KEY:VALUE, found: ", *line));
    call.arguments.emplace_back(std::string(pair->first), std::string(pair->second));
    lines.next();
  }
  return call;
}

}  // namespace quorvil::parser
