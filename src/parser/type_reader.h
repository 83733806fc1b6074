#pragma once
// The type of a field or parameter, read from its text.

#include <string_view>

#include "ast/message.h"
#include "core/result.h"
#include "parser/parse_errors.h"

namespace quorvil::parser {

// Reads one type text ("int", "@Team.id", "str*", ...).
Result<ast::DslType, Error> parse_type(std::string_view text);

}  // namespace quorvil::parser
