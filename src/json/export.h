#pragma once
// Messages to the nested JSON document, as a value tree. The document is
// written by the export in export_writer.h; export_text.h writes it as JSON
// text and the Python module as Python objects, with no tree in between.

#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json_codec/value.h"

namespace quorvil::json {

// Never fails; the top is always an object, with every object sorted by key.
Value to_json(const std::vector<ast::AgentMessage>& messages);

// One cell string to the JSON value it reads as, or the text itself as a string.
Value parse_value_string(std::string_view text);

}  // namespace quorvil::json
