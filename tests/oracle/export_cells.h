#pragma once
// Typing of cell strings in the JSON document: the integer and float readings
// of typed fields and the conversion of a cell by its field type.
// parse_value_string, the fallback of every reading, is declared in export.h.

#include <optional>
#include <string_view>

#include "ast/message.h"
#include "json_tree/value.h"

namespace quorvil::json::oracle {

// Optional sign and ASCII digits, fitting a signed 64-bit integer. Not
// negative values (and "-0") become UInt, negative ones Int; nullopt when the
// cell is anything else.
std::optional<Value> read_integer(std::string_view cell);

// Optional sign, then a decimal number ("1", "1.", ".5", "1.5e-3") or one of
// inf, infinity, nan in any case. Finite values become Float, whole numbers
// included; infinity, not-a-number and values beyond the double range become
// null; nullopt when the cell is anything else.
std::optional<Value> read_float(std::string_view cell);

// A cell by its field type. Reference cells are read as plain JSON here:
// following the reference is the resolver's job.
Value convert_cell(ast::TypeKind kind, std::string_view cell);

}  // namespace quorvil::json::oracle
