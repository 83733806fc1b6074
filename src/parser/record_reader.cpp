#include "parser/record_reader.h"

#include "core/text.h"
#include "parser/cut.h"

namespace quorvil::parser {

ast::Record read_record(std::string_view line, std::size_t expected_cells) {
  ast::Record record;
  record.reserve(expected_cells);
  Pieces cells(line, '|');
  std::string_view cell;
  while (cells.next(cell)) {
    cell = text::trim(cell);
    if (cell == "_") {
      record.emplace_back();
    } else {
      record.emplace_back(cell);
    }
  }
  return record;
}

}  // namespace quorvil::parser
