#pragma once
// The parameters of a function, read from its IN[...] or OUT[...] line.

#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "parser/parse_errors.h"

namespace quorvil::parser {

// Reads a trimmed input line ("IN[a:int*|b:str]") or output line ("OUT[...]")
// into its parameters; a trailing "*" on a type marks the parameter required.
Result<std::vector<ast::FunctionParam>, Error> parse_parameter_list(std::string_view line);

}  // namespace quorvil::parser
