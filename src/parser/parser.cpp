#include "parser/parser.h"

#include <utility>

#include "parser/block_readers.h"
#include "parser/line_cursor.h"

namespace quorvil::parser {

namespace {

// Moves a block reader's outcome into the message list; false on failure.
template <typename Block>
bool append(Result<Block, ParseError>& block, Messages& messages) {
  if (!block) return false;
  messages.emplace_back(std::move(block).value());
  return true;
}

}  // namespace

Result<Messages, ParseError> Parser::parse_internal(std::string_view text) {
  Messages messages;
  LineCursor lines(text);
  while (auto peeked = lines.peek()) {
    std::string_view line = *peeked;
    lines.next();
    // Every header begins with "["; anything else outside a block is skipped.
    if (line.empty() || line.front() != '[') continue;

    if (line.starts_with("[SCHEMA:")) {
      auto block = read_schema_block(line, lines);
      if (!block) return fail(std::move(block).error());
      current_schema_ = block.value();
      messages.emplace_back(std::move(block).value());
    } else if (line == "[DATA]") {
      auto block = read_data_block(lines, current_schema_ ? &*current_schema_ : nullptr);
      if (!append(block, messages)) return fail(std::move(block).error());
    } else if (line == "[FUNCTIONS]") {
      auto block = read_functions_block(lines);
      if (!append(block, messages)) return fail(std::move(block).error());
    } else if (line == "[CALL]") {
      auto block = read_call_block(lines);
      if (!append(block, messages)) return fail(std::move(block).error());
    } else if (line == "[RESULT]") {
      auto block = read_result_block(lines);
      if (!append(block, messages)) return fail(std::move(block).error());
    }
  }
  return messages;
}

Result<Messages, ParseError> parse(std::string_view text) { return Parser{}.parse_internal(text); }

}  // namespace quorvil::parser
