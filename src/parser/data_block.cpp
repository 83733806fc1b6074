#include <utility>

#include "parser/block_readers.h"
#include "parser/record_reader.h"

namespace quorvil::parser {

Result<void, Error> read_data_block(LineCursor& lines, const std::string* label, std::size_t width, BlockSink& sink,
                                    std::vector<std::string_view>& cells) {
  const bool schema = label != nullptr;
  if (!schema) width = 0;
  sink.data_begin(label);
  const bool cuts_rows = sink.cuts_rows();
  // Room for a row as wide as the schema at once, rather than by doubling.
  if (schema && !cuts_rows) cells.reserve(width);
  std::optional<std::string_view> line;
  while ((line = lines.peek()) && !ends_lines_run(*line)) {
    if (cuts_rows) {
      const std::size_t count = sink.data_line(*line, width);
      if (schema && count != width) return fail(parse_errors::schema_mismatch(width, count));
    } else {
      cut_record(*line, cells);
      if (schema && cells.size() != width) return fail(parse_errors::schema_mismatch(width, cells.size()));
      // Without a schema, the previous row is the best guess at the next width.
      if (!schema) width = cells.size();
      sink.data_row(*line, cells);
    }
    lines.next();
  }
  sink.data_end();
  return {};
}

}  // namespace quorvil::parser
