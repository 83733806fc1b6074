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

}  // namespace quorvil::ast
