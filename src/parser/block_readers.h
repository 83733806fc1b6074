#pragma once
// The readers of the five block kinds. Each is called by the main loop with
// the cursor on the line after the header (the schema reader gets its header
// line, which carries the label) and leaves any line that ends its block for
// the main loop.

#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "parser/line_cursor.h"
#include "parser/parse_errors.h"
#include "parser/parser.h"

namespace quorvil::parser {

// Takes the next line whatever it holds; the end of the text is an error here.
inline Result<std::string_view, Error> take_line(LineCursor& lines) {
  if (auto line = lines.next()) return *line;
  return fail(parse_errors::unexpected_eof());
}

// Data records and call arguments run until a blank line or any line that
// begins with "[", block header or not.
inline bool ends_lines_run(std::string_view line) noexcept { return line.empty() || line.front() == '['; }

// Reads the label and the definition line, and each field once to check it.
Result<SchemaText, Error> read_schema_block(std::string_view header, LineCursor& lines);

// `label` is the label of the current schema, null when none has been read
// yet, and `width` its number of fields. The rows go to `sink` one at a time;
// `cells` is scratch space kept across blocks.
Result<void, Error> read_data_block(LineCursor& lines, const std::string* label, std::size_t width, BlockSink& sink,
                                    std::vector<std::string_view>& cells);

Result<ast::FunctionsBlock, Error> read_functions_block(LineCursor& lines);

Result<ast::CallBlock, Error> read_call_block(LineCursor& lines);

Result<ast::ResultBlock, Error> read_result_block(LineCursor& lines);

}  // namespace quorvil::parser
