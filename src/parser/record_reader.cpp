/*
 * Cuts record lines into cells in three forms: owned strings, views placed in a vector the caller
 * can reuse, or just the first cell. All trim before testing for "_", so " _ " counts as empty
 * while "__" stays text.
 */
#include "parser/record_reader.h"

#include <cstring>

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

void cut_record(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  cut_cells(line, [&](std::string_view cell) { cells.push_back(cell); });
}

std::string_view first_cell(std::string_view line) noexcept {
  // Stops at the first separator: "a | b" gives "a", and a line without one is a single cell.
  const void* bar = std::memchr(line.data(), '|', line.size());
  const char* end = bar != nullptr ? static_cast<const char*>(bar) : line.data() + line.size();
  return detail::cell_view(line.data(), end);
}

}  // namespace quorvil::parser
