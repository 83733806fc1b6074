#pragma once
// Tape values as text: the cell text the import writes for a value (a
// string's characters, any other value's compact JSON text): objects in key
// order, strings and numbers in the JSON writer's form (writer.h).

#include <cstdint>

#include "core/growing.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// Scratch space for the key orders of the objects being written.
using KeyScratch = Growing<std::uint32_t>;

// Appends the compact JSON text of the value at `index`: objects in key
// order with the last of repeated keys, the writer's escaping and number forms.
void append_json(GrowingText& out, const Tape& tape, std::uint32_t index, KeyScratch& scratch);

// The cell text of a value when it stands as it is in the tape's text or is
// a literal: strings, integers, floats in output form, true, false, null.
inline bool cell_text_view(const Tape& tape, std::uint32_t index, std::string_view& out) {
  switch (tape.kind(index)) {
    case NodeKind::String:
    case NodeKind::Int:
    case NodeKind::FloatText:
      out = tape.text(index);
      return true;
    case NodeKind::Null:
      out = "null";
      return true;
    case NodeKind::True:
      out = "true";
      return true;
    case NodeKind::False:
      out = "false";
      return true;
    default:
      return false;
  }
}

// A string's characters; any other value's compact JSON text.
inline void append_cell_text(GrowingText& out, const Tape& tape, std::uint32_t index, KeyScratch& scratch) {
  if (tape.is_string(index)) {
    out.append(tape.text(index));
  } else {
    append_json(out, tape, index, scratch);
  }
}

}  // namespace quorvil::json
