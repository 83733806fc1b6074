#pragma once
// The import over a JSON value tree, kept for the tests as the oracle of
// the import that the library runs (src/json/import.h): the same rules,
// written plainly over a tree and a list of messages. Any JSON document to
// messages: call and result documents, and data documents flattened into
// schema and data pairs linked by IDs.

#include <cstddef>
#include <string>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "json/import.h"
#include "json_tree/value.h"

namespace quorvil::json::oracle {

// A document that carries nothing to import gives no messages. Fails only
// when the notation would exceed `budget` bytes (the error is the text for
// the caller). Objects of the document must be sorted (document form).
Result<std::vector<ast::AgentMessage>, std::string> from_json(const Value& document,
                                                              std::size_t budget);

}  // namespace quorvil::json::oracle
