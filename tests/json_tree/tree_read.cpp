/*
 * Lets the shared adapter read a message from a value tree, and copies messages that hold CellRows
 * into owning form. The view has no state: its static functions answer through pointers into the
 * tree, so the tree must stay alive and unchanged during the read. The copying half visits the
 * message's variant, and the overloads of owned choose by block type what is rebuilt.
 */
#include "json_tree/tree_read.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ast/json_adapter.h"
#include "json_codec/writer.h"

namespace quorvil::ast {

namespace {

using json_read::Shape;

// A value tree read with KeyOrder::TextOrder, looked at through handles.
class TreeView {
 public:
  using Handle = const json::Value*;

  // Bool is split in two, so the shape alone carries its value. UInt and Int are merged, and
  // integer() or append_number() tells them apart again.
  static Shape shape(Handle v) {
    switch (v->kind()) {
      case json::Kind::Null: return Shape::Null;
      case json::Kind::Bool: return v->as_bool() ? Shape::True : Shape::False;
      case json::Kind::UInt:
      case json::Kind::Int: return Shape::Integer;
      case json::Kind::Float: return Shape::Float;
      case json::Kind::String: return Shape::String;
      case json::Kind::Array: return Shape::Array;
      case json::Kind::Object: return Shape::Object;
    }
    return Shape::Null;
  }
  static std::string_view string(Handle v) { return v->as_string(); }
  // A number as the JSON writer writes it.
  static void append_number(std::string& out, Handle v) {
    if (v->kind() == json::Kind::UInt) {
      json::append_uint(out, v->as_uint());
    } else if (v->kind() == json::Kind::Int) {
      json::append_int(out, v->as_int());
    } else {
      json::append_float(out, v->as_float());
    }
  }
  // An integer's value, when it fits 64 signed bits.
  static std::optional<std::int64_t> integer(Handle v) {
    if (v->kind() == json::Kind::Int) return v->as_int();
    // Reached for UInt only; another kind would make as_uint throw. 9223372036854775807 is
    // returned, 9223372036854775808 gives nullopt.
    if (v->as_uint() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(v->as_uint());
    return std::nullopt;
  }
  static std::size_t count(Handle v) { return v->is_array() ? v->as_array().size() : v->as_object().size(); }
  template <typename Each>
  static bool each_item(Handle v, Each&& each) {
    for (const json::Value& item : v->as_array()) {
      // A false from the callback ends the walk at once and is handed on to the caller.
      if (!each(&item)) return false;
    }
    return true;
  }
  template <typename Each>
  static bool each_member(Handle v, Each&& each) {
    for (const json::Member& m : v->as_object()) {
      // Members come in stored order, so a key repeated in the tree is passed once for each time
      // it occurs.
      if (!each(std::string_view(m.key), &m.value)) return false;
    }
    return true;
  }
};

}  // namespace

Result<AgentMessage, Error> read_message(const json::Value& value) { return json_read::read_with(TreeView{}, &value); }

namespace {

std::vector<Record> owned_rows(const CellRows& rows) {
  std::vector<Record> out(rows.size());
  // An empty row leaves an empty Record, so row count and positions stay the same.
  for (std::size_t i = 0; i < rows.size(); ++i) out[i].assign(rows[i].begin(), rows[i].end());
  return out;
}

AgentMessage owned(const SchemaBlock& b) { return b; }
AgentMessage owned(const FunctionsBlock& b) { return b; }
AgentMessage owned(const CallBlock& b) { return b; }
// The block types with CellRows are rebuilt field by field, as only their records change form.
AgentMessage owned(const BasicDataBlock<CellRows>& b) { return DataBlock{b.schema_label, owned_rows(b.records)}; }
AgentMessage owned(const BasicResultBlock<CellRows>& b) {
  return ResultBlock{b.output_schema, owned_rows(b.records), b.status, b.error_message};
}

}  // namespace

AgentMessage with_owned_cells(const InputMessage& message) {
  return std::visit([](const auto& block) { return owned(block); }, message);
}

}  // namespace quorvil::ast
