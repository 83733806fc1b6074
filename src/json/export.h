#pragma once
// Messages to the nested JSON document as JSON text. The document is written
// by the export in export_writer.h; export_text.h writes it as JSON text and
// the Python module as Python objects, with no tree in between.

#include <string>
#include <vector>

#include "ast/message.h"

namespace quorvil::json {

// The JSON text of the document of a message list.
std::string to_json_text(const std::vector<ast::AgentMessage>& messages);

}  // namespace quorvil::json
