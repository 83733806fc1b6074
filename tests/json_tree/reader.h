#pragma once
// Reads JSON text (RFC 8259) into a value tree: the reader the library had
// before the tape, by the same rules as the tape reader
// (json_codec/tape_reader.h), with an error text that names the reason. The
// tests compare the two readers and read expected documents with it.
//
// Exactly one value, optionally surrounded by space, tab, line feed or
// carriage return. Arrays and objects nest at most kMaxDepth levels; the
// reader keeps its own stack and never recurses on the machine stack.
// Integers without fraction or exponent that fit stay UInt (not negative) or
// Int (negative); "-0" and every other number become Float; a number beyond
// the double range is an error. Strings must be valid UTF-8 with no raw
// control characters; escapes and surrogate pairs are decoded (a lone
// surrogate escape is an error).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json_codec/depth_limit.h"
#include "json_tree/value.h"

namespace quorvil::json {

enum class KeyOrder : unsigned char {
  // Members sorted by key bytes, the last of repeated keys kept (documents).
  Sorted,
  // Members in text order with repeats kept (reading a message, where a
  // repeated field is an error reported in the order keys are met).
  TextOrder,
};

// The error is InvalidJson, with the byte offset where reading failed.
Result<Value, Error> read(std::string_view text, KeyOrder order = KeyOrder::Sorted);

}  // namespace quorvil::json
