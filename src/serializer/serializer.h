#pragma once
// Writes messages as text in the notation, in canonical form, through the
// block writers of notation.h. Never fails and never validates. Strings are
// written unchanged, except where the parser would read them back as other
// structure: record cells and argument values as cells.h says, a description
// or an error message holding line breaks made one line (core/text.h).

#include <cstddef>
#include <span>
#include <string>

#include "ast/message.h"

namespace quorvil::serializer {

// The message's text in two steps, for a caller that owns the room it goes
// into (a result handed over, a Python str): how long it is, with what the
// writing learns from counting it, then the text at `out`, which has room
// for `plan.size` bytes; returns the end.
struct Plan {
  std::size_t size = 0;
  bool cells_as_is = true;  // no cell is written as a literal
};
Plan plan(const ast::AgentMessage& message);
char* write(char* out, const ast::AgentMessage& message, const Plan& plan);
Plan plan(const ast::InputMessage& message);
char* write(char* out, const ast::InputMessage& message, const Plan& plan);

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
std::string display(const ast::DslType& type);

}  // namespace quorvil::serializer
