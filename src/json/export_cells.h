#pragma once
// Typing of cell strings in the JSON document: the integer and float readings
// of typed fields, parse_value_string (the fallback of every reading) and the
// reading of a cell by its field type.
//
// The readings decide from the text alone what a cell becomes (CellValue);
// the document writer hands that to its sink. A number whose text is already
// the form the JSON writer would give it is passed on as that text, so that a
// text sink copies it instead of reading and formatting it again.

#include <cstdint>
#include <string_view>

#include "ast/message.h"

namespace quorvil::json {

enum class CellForm : std::uint8_t {
  String,     // the text itself, as a JSON string
  Null,
  True,
  False,
  UIntText,   // text: the plain decimal form of an unsigned 64-bit integer
  IntText,    // text: the plain decimal form of a negative signed 64-bit integer
  FloatText,  // text: exactly what write_float writes for the value it reads as
  UInt,       // number.u
  Int,        // number.i
  Float,      // number.d
  Json,       // text: a JSON string, array or object (or one with space around
              // it) to be read by the JSON reader; when it does not read, the
              // text itself as a string
};

// Readings fill one in place, field by field (a reading returned by value
// was built on the stack and copied, which cost more than the reading).
struct CellValue {
  CellForm form = CellForm::String;
  std::string_view text;
  union {
    std::uint64_t u;
    std::int64_t i;
    double d;
  } number{};
};

// Optional sign and ASCII digits, fitting a signed 64-bit integer. Not
// negative values (and "-0") become UInt, negative ones Int; false when the
// cell is anything else.
bool integer_reading(std::string_view cell, CellValue& out);

// Optional sign, then a decimal number ("1", "1.", ".5", "1.5e-3") or one of
// inf, infinity, nan in any case. Finite values become Float, whole numbers
// included; infinity, not-a-number and values beyond the double range become
// null; false when the cell is anything else.
bool float_reading(std::string_view cell, CellValue& out);

// One cell string to the JSON value it reads as (space allowed around it),
// or the text itself as a string. Texts that may be a JSON string, array or
// object come back as Json, for the reader.
void parse_value_string(std::string_view text, CellValue& out);

// A cell by its field type: Int and Float cells by their reading, falling
// back to parse_value_string like every other cell. Reference cells are
// read as plain JSON here: following the reference is the writer's job.
inline void cell_reading(ast::TypeKind kind, std::string_view cell, CellValue& out) {
  if (kind == ast::TypeKind::Int && integer_reading(cell, out)) return;
  if (kind == ast::TypeKind::Float && float_reading(cell, out)) return;
  parse_value_string(cell, out);
}

// Whether `text` is exactly what write_float writes for the double it reads
// as: an optional "-", the integer digits without leading zeros, ".", at
// least one fraction digit and no trailing zero after the first, at most 15
// significant digits, and a value 0 or in [1e-5, 1e15).
bool is_written_float(std::string_view text);

}  // namespace quorvil::json
