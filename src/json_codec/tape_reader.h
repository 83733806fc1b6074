#pragma once
// Reads JSON text into a tape: exactly one value with optional surrounding
// space, at most kMaxDepth levels (depth_limit.h), strict RFC 8259, valid
// UTF-8 without raw control characters, no lone surrogate escapes, integers
// that fit 64 bits kept as integers ("-0" and the others read as floats), a
// number beyond the double range refused. Objects are kept in text order
// with repeated keys; the import orders them (tape_members.h).
//
// Numbers are not converted unless they must be: an integer, or a float
// already written the way the JSON writer would write it (no exponent, at
// most 15 significant digits, no trailing zeros), keeps its text.

#include <string_view>

#include "core/result.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// Fills `tape`, which must be empty and made over `text`. Fails with
// InvalidJson when the text is not one JSON value by those rules (at the
// offset where reading stopped; the text names no reason, "invalid JSON"),
// or is 4 GiB or more.
Result<void, Error> read_tape(std::string_view text, Tape& tape);

}  // namespace quorvil::json
