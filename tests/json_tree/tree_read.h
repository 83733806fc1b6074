#pragma once
// A message read from a value tree, by the adapter that reads it from the
// library's tape (ast/json_adapter.h): the same rules and texts, so the tests
// can hold the structured form as a tree.

#include "ast/message.h"
#include "core/result.h"
#include "json_tree/value.h"

namespace quorvil::ast {

// Reads exactly one message from a value tree read with KeyOrder::TextOrder
// (json_tree/reader.h). The error is InvalidMessage with the reading error's
// text, e.g. "missing field `records`".
Result<AgentMessage, Error> read_message(const json::Value& value);

// The same message with copies of its cells, to compare a message read from
// the tape with one read from a tree.
AgentMessage with_owned_cells(const InputMessage& message);

}  // namespace quorvil::ast
