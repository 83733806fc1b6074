#include <utility>

#include "parser/block_readers.h"
#include "parser/record_reader.h"

namespace quorvil::parser {

Result<void, Error> read_data_block(LineCursor& lines, const std::string* label, std::size_t width, BlockSink& sink,
                                    std::vector<std::string_view>& cells) {
  const bool schema = label != nullptr;
  if (!schema) width = 0;
  sink.data_begin(label);
  // Room for a row as wide as the schema at once, rather than by doubling.
  if (schema) cells.reserve(width);
  std::optional<std::string_view> line;
  while ((line = lines.peek()) && !ends_lines_run(*line)) {
    cut_record(*line, cells);
    if (schema && cells.size() != width) return fail(parse_errors::schema_mismatch(width, cells.size()));
    // Without a schema, the previous row is the best guess at the next width.
    if (!schema) width = cells.size();
    sink.data_row(*line, cells);
    lines.next();
  }
  sink.data_end();
  return {};
}

}  // namespace quorvil::parser
