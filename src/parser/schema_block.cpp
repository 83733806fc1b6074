/*
 * Reads a schema block as views into the text and checks its field definitions, leaving the owning
 * block to be built on request. Building walks the same definition line again, so it relies on the
 * check having succeeded.
 */
#include <utility>

#include "parser/block_readers.h"
#include "parser/cut.h"
#include "parser/definition_list.h"
#include "parser/parser.h"
#include "parser/type_reader.h"

namespace quorvil::parser {

Result<SchemaText, Error> read_schema_block(std::string_view header, LineCursor& lines) {
  SchemaText schema;
  schema.label = strip_trailing(strip_leading_repeats(header, "[SCHEMA:"), ']');

  auto line = take_line(lines);
  if (!line) return fail(std::move(line).error());
  std::string_view definition = line.value();
  // A blank line here is an error rather than being skipped.
  if (definition.empty()) return fail(parse_errors::malformed_line("Empty definition line for SCHEMA"));

  schema.definitions = definition;
  auto read = read_definitions(definition, "Invalid field definition: ",
                               [&](std::string_view, std::string_view type_text) -> Result<void, Error> {
                                 // The type is read only to check and count it, then discarded.
                                 // This check is what lets each_field call value() without testing
                                 // for failure.
                                 auto type = parse_type_view(type_text);
                                 if (!type) return fail(std::move(type).error());
                                 ++schema.field_count;
                                 return {};
                               });
  if (!read) return fail(std::move(read).error());
  return schema;
}

ast::SchemaBlock SchemaText::block() const {
  ast::SchemaBlock schema;
  schema.label = std::string(label);
  schema.fields.reserve(field_count);
  each_field([&](std::string_view name, const TypeView& type) {
    // The name and type are copied here, so the finished block no longer depends on the text.
    schema.fields.push_back({std::string(name), type.type()});
  });
  return schema;
}

}  // namespace quorvil::parser
