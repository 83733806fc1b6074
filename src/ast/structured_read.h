#pragma once
// The structured form of messages read back from its JSON encoding, as the
// C face's serialize takes it.

#include <string>

#include "ast/message.h"
#include "core/result.h"
#include "json_codec/tape.h"
#include "json_codec/value.h"

namespace quorvil::ast {

// Reads exactly one message from a tape (json_codec/tape_reader.h), or from
// a value tree read with KeyOrder::TextOrder: the same rules and texts. The
// error is InvalidMessage with the reading error's text, e.g. "missing field
// `records`".
Result<AgentMessage, Error> read_message(const json::Tape& tape);
Result<AgentMessage, Error> read_message(const json::Value& value);

}  // namespace quorvil::ast
