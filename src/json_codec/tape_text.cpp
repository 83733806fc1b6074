/*
 * Turns one tape value and all it holds into compact JSON by recursion, appending to one buffer:
 * arrays are walked in tape order, objects through key indexes kept on a scratch stack that every
 * nesting level shares.
 */
#include "json_codec/tape_text.h"

#include "json_codec/tape_members.h"
#include "json_codec/writer.h"

namespace quorvil::json {

namespace {

void append_literal(GrowingText& out, std::string_view text) { out.append(text); }

void append_string_value(GrowingText& out, std::string_view text) {
  // Room is taken for the worst case, then only what was written is committed: "abc" reserves 20
  // bytes and commits 5.
  char* at = out.room(max_string_size(text.size()));
  out.commit(write_string(at, text));
}

}  // namespace

void append_json(GrowingText& out, const Tape& tape, std::uint32_t index, KeyScratch& scratch) {
  switch (tape.kind(index)) {
    case NodeKind::Null:
      append_literal(out, "null");
      return;
    case NodeKind::True:
      append_literal(out, "true");
      return;
    case NodeKind::False:
      append_literal(out, "false");
      return;
    case NodeKind::Int:
    case NodeKind::FloatText:
      out.append(tape.text(index));
      return;
    case NodeKind::Float: {
      char* at = out.room(kMaxNumberSize);
      out.commit(write_float(at, tape.float_value(index)));
      return;
    }
    case NodeKind::String:
      append_string_value(out, tape.text(index));
      return;
    case NodeKind::Array: {
      // Depth follows the tape's, which its sources bound.
      out.push_back('[');
      const std::uint32_t count = tape.count(index);
      std::uint32_t element = index + 1;
      for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(',');
        append_json(out, tape, element, scratch);
        // An element that is itself a container spans several tape entries, so adding 1 would step
        // inside it.
        element = tape.end(element);
      }
      out.push_back(']');
      return;
    }
    case NodeKind::Object: {
      // Nested objects stack their keys above this one's and truncate back to their own base, so
      // these entries stay valid across the recursion.
      const std::size_t base = scratch.size();
      const std::size_t count = sorted_members(tape, index, scratch);
      out.push_back('{');
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(',');
        const std::uint32_t key = scratch[base + i];
        append_string_value(out, tape.text(key));
        out.push_back(':');
        // A member's value directly follows its key on the tape.
        append_json(out, tape, key + 1, scratch);
      }
      out.push_back('}');
      scratch.truncate(base);
      return;
    }
  }
}

}  // namespace quorvil::json
