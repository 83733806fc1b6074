#pragma once
// The structured form of messages in its JSON encoding: written by the C face's
// parse, read back by its serialize.

#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "json/value.h"

namespace quorvil::ast {

// Appends a JSON array holding one message object per message, keys in
// declared field order, in the compact JSON text form.
void append_messages_json(std::string& out, const std::vector<AgentMessage>& messages);

// Reads exactly one message from a value tree read with KeyOrder::TextOrder.
// The error is the reading error's text, e.g. "missing field `records`".
Result<AgentMessage, std::string> read_message(const json::Value& value);

}  // namespace quorvil::ast
