#include <utility>

#include "parser/block_readers.h"
#include "parser/record_reader.h"

namespace quorvil::parser {

Result<ast::DataBlock, ParseError> read_data_block(LineCursor& lines, const ast::SchemaBlock* schema) {
  ast::DataBlock data;
  std::size_t width = schema != nullptr ? schema->fields.size() : 0;
  std::optional<std::string_view> line;
  while ((line = lines.peek()) && !ends_lines_run(*line)) {
    ast::Record record = read_record(*line, width);
    if (schema != nullptr && record.size() != width) {
      return fail(ParseError::schema_mismatch(width, record.size()));
    }
    // Without a schema, the previous row is the best guess at the next width.
    if (schema == nullptr) width = record.size();
    data.records.push_back(std::move(record));
    lines.next();
  }
  if (schema != nullptr) data.schema_label = schema->label;
  return data;
}

}  // namespace quorvil::parser
