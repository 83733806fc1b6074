#include "parser/parameter_list.h"

#include <utility>

#include "parser/cut.h"
#include "parser/definition_list.h"
#include "parser/parser.h"
#include "parser/type_reader.h"

namespace quorvil::parser {

Result<std::vector<ast::FunctionParam>, Error> parse_parameter_list(std::string_view line) {
  // Both prefixes are stripped from either kind of line, "IN[" first.
  std::string_view list = strip_leading_repeats(line, "IN[");
  list = strip_trailing(strip_leading_repeats(list, "OUT["), ']');

  std::vector<ast::FunctionParam> params;
  if (list.empty()) return params;
  params.reserve(count_definitions(list));
  auto read = read_definitions(list, "Invalid parameter definition: ",
                               [&](std::string_view name, std::string_view type_text) -> Result<void, Error> {
                                 // Only a star that is the very last character counts:
                                 // "int* " is not required.
                                 bool required = !type_text.empty() && type_text.back() == '*';
                                 auto type = parse_type(strip_trailing(type_text, '*'));
                                 if (!type) return fail(std::move(type).error());
                                 params.push_back({std::string(name), std::move(type).value(), required});
                                 return {};
                               });
  if (!read) return fail(std::move(read).error());
  return params;
}

}  // namespace quorvil::parser
