#pragma once
// Cells of the records being built, from tape values and IDs.

#include <cstdint>
#include <string_view>

#include "json/import_registry.h"
#include "json_codec/tape.h"
#include "json_codec/tape_writer.h"

namespace quorvil::json {

// The value's cell text: a view of the tape's text where it stands there,
// otherwise written into the stack.
inline void push_cell_text(CellStack& cells, const Tape& tape, std::uint32_t value, KeyScratch& keys) {
  std::string_view text;
  if (cell_text_view(tape, value, text)) {
    cells.push_view(text);
  } else {
    append_cell_text(cells.open(), tape, value, keys);
    cells.close();
  }
}

// The decimal text of a record ID.
inline void push_id(CellStack& cells, std::int64_t id) {
  char buf[24];
  cells.push({buf, static_cast<std::size_t>(write_id(buf, id) - buf)});
}

}  // namespace quorvil::json
