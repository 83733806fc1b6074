/*
 * Turns messages into notation text by running the same block writers twice, first into a Count
 * that adds up the bytes and then into a Write that fills exactly that much room. A Plan carries
 * the size and the cells_as_is flag from the first pass to the second, so a message must stay
 * unchanged between plan and write.
 */
#include "serializer/serializer.h"

#include <cassert>
#include <cstddef>
#include <vector>

#include "serializer/notation.h"

namespace quorvil::serializer {

namespace {

template <class Message>
Plan planned(const Message& message) {
  Count count;
  block(count, message);
  return {count.size(), count.cells_as_is()};
}

template <class Message>
char* written_at(char* out, const Message& message, const Plan& plan) {
  // With cells_as_is true, Write skips the literal check, so a plan counted from another message
  // could let a cell that needs a literal through raw.
  Write to(out, plan.cells_as_is);
  block(to, message);
  assert(to.end() == out + plan.size);
  return to.end();
}

}  // namespace

Plan plan(const ast::AgentMessage& message) { return planned(message); }
char* write(char* out, const ast::AgentMessage& message, const Plan& plan) {
  return written_at(out, message, plan);
}
Plan plan(const ast::InputMessage& message) { return planned(message); }
char* write(char* out, const ast::InputMessage& message, const Plan& plan) {
  return written_at(out, message, plan);
}

void append_dsl(std::string& out, const ast::AgentMessage& message) {
  append_written(out, [&message](auto& to) { block(to, message); });
}

std::string to_dsl(std::span<const ListedMessage> messages) {
  // Counted message by message, so that a literal cell in one message does
  // not make the others check theirs again.
  std::vector<bool> as_is(messages.size());
  std::size_t size = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    Count count;
    block(count, messages[i].message);
    as_is[i] = count.cells_as_is();
    // Sizes 10 and 20 with an empty line after the first give 31, the extra byte being the one
    // line_end writes below.
    size += count.size() + (messages[i].empty_line_after ? 1 : 0);
  }
  std::string text(size, '\0');
  char* at = text.data();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    Write out(at, as_is[i]);
    block(out, messages[i].message);
    if (messages[i].empty_line_after) line_end(out);
    at = out.end();
  }
  assert(at == text.data() + text.size());
  return text;
}

std::string display(const ast::DslType& t) {
  return written([&t](auto& to) { type(to, t); });
}

}  // namespace quorvil::serializer
