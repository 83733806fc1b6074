#pragma once
// Writes one message as text in the notation, in canonical form. Never fails
// and never validates. Strings are written unchanged, except where the
// parser would read them back as other structure: record cells and argument
// values as cells.h says, a description or an error message holding line
// breaks made one line (core/text.h).

#include <span>
#include <string>

#include "ast/message.h"

namespace quorvil::serializer {

// Appends the message's text to `out`.
void append_dsl(std::string& out, const ast::AgentMessage& message);

inline std::string to_dsl(const ast::AgentMessage& message) {
  std::string out;
  append_dsl(out, message);
  return out;
}

// One message of a text made of several, and whether an empty line (one more
// line feed) follows it.
struct ListedMessage {
  ast::AgentMessage message;
  bool empty_line_after = false;
};

// The text of the messages in order, written into one allocation of exactly
// its size.
std::string to_dsl(std::span<const ListedMessage> messages);

// "int", "str", "float", "any" or "@" label "." field.
void append_type(std::string& out, const ast::DslType& type);
std::string display(const ast::DslType& type);

}  // namespace quorvil::serializer
