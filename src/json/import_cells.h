#pragma once
// Cells of the records being built, from tape values and IDs.

#include <cstdint>
#include <string_view>

#include "ast/message.h"
#include "json/import_registry.h"
#include "json_codec/tape.h"
#include "json_codec/tape_text.h"

namespace quorvil::json {

// The field type a scalar value gives its field.
inline ast::TypeKind scalar_kind(const Tape& tape, std::uint32_t value) {
  switch (tape.kind(value)) {
    case NodeKind::Int:
      return ast::TypeKind::Int;
    case NodeKind::Float:
    case NodeKind::FloatText:
      return ast::TypeKind::Float;
    default:
      return ast::TypeKind::Str;
  }
}

// The value's cell text: a view of the tape's text where it stands there,
// otherwise written into the stack.
inline void push_cell_text(CellStack& cells, const Tape& tape, std::uint32_t value, KeyScratch& keys) {
  // Only a string's characters, or the JSON text of an array or object, can
  // hold what the parser would misread.
  const bool plain = !tape.is_string(value) && !tape.is_container(value);
  std::string_view text;
  if (cell_text_view(tape, value, text)) {
    cells.push_view(text, plain);
  } else {
    append_cell_text(cells.open(), tape, value, keys);
    cells.close(plain);
  }
}

// The field type a value gives its field: a reference for an object or an
// array of objects, otherwise its scalar kind.
inline ast::TypeKind inferred_kind(const Tape& tape, std::uint32_t value) {
  if (tape.is_object(value) || tape.is_object_array(value)) return ast::TypeKind::Reference;
  return scalar_kind(tape, value);
}

// Writes a record's row from the cells pushed since `mark`, laid out as
// `where` says (null: in order), and turns the row index of each pending
// cell pushed since `mark` into its offset in the label's text. False once
// the budget is spent.
inline bool add_record_row(ImportRegistry& registry, ImportRegistry::Label& label, const ScratchMark& mark,
                           const std::uint32_t* where) {
  CellStack& cells = registry.cells();
  Growing<ImportRegistry::PendingCell>& pending = registry.pending();
  const std::size_t row_cells = cells.size() - mark.cells();
  std::size_t* offsets = nullptr;
  if (pending.size() != mark.pending()) {
    registry.offsets().clear();
    offsets = registry.offsets().extend(row_cells);
  }
  registry.add_row(label, cells, mark.cells(), row_cells, where, offsets);
  if (registry.exhausted()) return false;
  for (std::size_t p = mark.pending(); p < pending.size(); ++p) pending[p].cell = offsets[pending[p].cell];
  registry.offsets().clear();
  return true;
}

// The decimal text of a record ID.
inline void push_id(CellStack& cells, std::int64_t id) {
  char buf[24];
  cells.push({buf, static_cast<std::size_t>(write_id(buf, id) - buf)}, true);
}

}  // namespace quorvil::json
