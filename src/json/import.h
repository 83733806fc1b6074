#pragma once
// Any JSON document to messages: call and result documents, and data
// documents flattened into schema and data pairs linked by IDs.

#include <cstddef>
#include <string>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "json/value.h"

namespace quorvil::json {

// How much notation an import may write: kImportBytesPerInputByte bytes per
// byte of the document's JSON text, plus kImportBaseBytes. Real documents
// write about as much notation as they hold JSON; a document that would
// write far more (the root's scalars copied into a parent record per group,
// rows of a wide schema with few members each) fails instead of exhausting
// memory.
inline constexpr std::size_t kImportBytesPerInputByte = 16;
inline constexpr std::size_t kImportBaseBytes = std::size_t{1} << 20;
std::size_t import_budget(std::size_t input_bytes);

// A document that carries nothing to import gives no messages. Fails only
// when the notation would exceed `budget` bytes (the error is the text for
// the caller). Objects of the document must be sorted (document form).
Result<std::vector<ast::AgentMessage>, std::string> from_json(const Value& document,
                                                              std::size_t budget);

}  // namespace quorvil::json
