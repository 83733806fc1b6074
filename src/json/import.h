#pragma once
// Any JSON document to messages: call and result documents, and data
// documents flattened into schema and data pairs linked by IDs.

#include <vector>

#include "ast/message.h"
#include "json/value.h"

namespace quorvil::json {

// Never fails; a document that carries nothing to import gives no messages.
// Objects of the document must be sorted (document form).
std::vector<ast::AgentMessage> from_json(const Value& document);

}  // namespace quorvil::json
