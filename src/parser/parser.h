#pragma once
// Reads a text in the notation into messages, one per block, in text order.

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

}  // namespace quorvil::parser
