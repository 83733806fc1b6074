#include <utility>

#include "parser/block_readers.h"
#include "parser/cut.h"
#include "parser/definition_list.h"
#include "parser/parser.h"
#include "parser/type_reader.h"

namespace quorvil::parser {

Result<ast::SchemaBlock, Error> read_schema_block(std::string_view header, LineCursor& lines) {
  ast::SchemaBlock schema;
  schema.label = std::string(strip_trailing(strip_leading_repeats(header, "[SCHEMA:"), ']'));

  auto line = take_line(lines);
  if (!line) return fail(std::move(line).error());
  std::string_view definition = line.value();
  if (definition.empty()) return fail(parse_errors::malformed_line("Empty definition line for SCHEMA"));

  schema.fields.reserve(count_definitions(definition));
  auto read = read_definitions(definition, "Invalid field definition: ",
                               [&](std::string_view name, std::string_view type_text) -> Result<void, Error> {
                                 auto type = parse_type(type_text);
                                 if (!type) return fail(std::move(type).error());
                                 schema.fields.push_back({std::string(name), std::move(type).value()});
                                 return {};
                               });
  if (!read) return fail(std::move(read).error());
  return schema;
}

}  // namespace quorvil::parser
