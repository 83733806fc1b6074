#pragma once
// The bounds on the work of tool and serialize_result, whose input is a
// Python object graph of any shape. Each is checked before the work it
// bounds grows, and raises ValueError with the text given here.

#include <cstddef>

namespace quorvil::py {

// ---- tool: the schemas made from a function's annotations.

// A class nested deeper than this (classes being expanded at once) raises
// ValueError "Class nesting too deep: more than 64 levels".
inline constexpr std::size_t kMaxClassDepth = 64;
// Classes are not merged, so a class reached along many paths is expanded
// once per path; past this many schemas tool raises ValueError
// "Too many schemas: more than 10000".
inline constexpr std::size_t kMaxSchemas = 10000;
// Schemas alone do not bound the work: a class of many fields met along many
// paths is copied per path. A class's fields (its ID field included) count
// when its expansion starts; past this many across all schemas tool raises
// ValueError "Too many schema fields: more than 100000".
inline constexpr std::size_t kMaxSchemaFields = 100000;

// ---- serialize_result: the rows laid out from a return value.

// A value nested through more reference columns than this raises ValueError
// "Nested value too deep: more than 100 levels"; it also bounds the C stack.
inline constexpr std::size_t kMaxNesting = 100;
// Shared sub-objects are laid out once per place they occur, which can grow
// exponentially with depth; past this many nested rows in one call the layout
// raises ValueError "Too many nested rows: more than 1000000".
inline constexpr std::size_t kMaxNestedRows = 1000000;
// Rows alone do not bound the work: w reference columns whose values share
// sub-objects give w^3 cells over three levels in only w + w^2 rows. Every
// row counts its cells (ID, values and empty ones) before it is made; past
// this many in one call the layout raises ValueError
// "Too many cells: more than 4000000". Each cell is held (at least 32 bytes)
// until the text is written, so this caps that at about 128 MB; the text of
// that many cells is at least 8 MB, far more than an agent can read; and it
// stays above the 3 million cells that the rows bound's narrowest nesting
// rows (an ID and two values) reach, so that bound keeps its meaning.
inline constexpr std::size_t kMaxCells = 4000000;

}  // namespace quorvil::py
