#pragma once
// The structured form of messages read back from its JSON encoding, as the
// C face's serialize takes it.

#include "ast/message.h"
#include "core/result.h"
#include "json_codec/tape.h"

namespace quorvil::ast {

// Reads exactly one message from a tape (json_codec/tape_reader.h), its
// cells views of the tape's text: valid while the tape is. The error is
// InvalidMessage with the reading error's text, e.g. "missing field
// `records`".
Result<InputMessage, Error> read_message(const json::Tape& tape);

}  // namespace quorvil::ast
