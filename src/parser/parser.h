#pragma once
// Reads a text in the notation into messages, one per block, in text order.

#include <optional>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "parser/parse_error.h"

namespace quorvil::parser {

using Messages = std::vector<ast::AgentMessage>;

// Parses the whole text from a fresh state: all messages or one error, never
// a partial list.
Result<Messages, ParseError> parse(std::string_view text);

// Reads one type text ("int", "@Team.id", "str*", ...).
Result<ast::DslType, ParseError> parse_type(std::string_view text);

// Reads a trimmed input line ("IN[a:int*|b:str]") or output line ("OUT[...]")
// into its parameters; a trailing "*" on a type marks the parameter required.
Result<std::vector<ast::FunctionParam>, ParseError> parse_parameter_list(std::string_view line);

// One parse. Its only state is the most recent schema block, which data
// blocks belong to; `parse` makes a new Parser for every text.
class Parser {
 public:
  Result<Messages, ParseError> parse_internal(std::string_view text);

 private:
  std::optional<ast::SchemaBlock> current_schema_;
};

}  // namespace quorvil::parser
