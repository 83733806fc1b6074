#pragma once
// How deep JSON may nest: arrays and objects at most kMaxDepth levels, in
// JSON text (tape_reader.h) and in the Python objects the module reads as a
// document. Readers keep a stack of their own this deep and never recurse on
// the machine stack; the export keeps a cell holding deeper JSON a string.

namespace quorvil::json {

inline constexpr int kMaxDepth = 127;

}  // namespace quorvil::json
