#pragma once
// The export's document as a value tree: a sink of the export's writer
// (json/export_writer.h) that builds the tree, for json::to_json and the
// Value forms of the cell readings.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/export_cells.h"
#include "json_tree/value.h"

namespace quorvil::json {

class TreeSink {
 public:
  using Key = std::string_view;

  Key make_key(std::string_view text) { return text; }
  void begin_object() { open_.emplace_back(Object{}); }
  void begin_array() { open_.emplace_back(Array{}); }
  void end_object() { close(); }
  void end_array() { close(); }
  void key(std::string_view text) { keys_.emplace_back(text); }
  void null() { place(Value(Null{})); }
  void boolean(bool value) { place(Value(value)); }
  void uint_number(std::uint64_t value) { place(Value(value)); }
  void int_number(std::int64_t value) { place(Value(value)); }
  void float_number(double value) { place(Value(value)); }
  void uint_text(std::string_view text);
  void int_text(std::string_view text);
  void float_text(std::string_view text);
  void string(std::string_view text) { place(Value(text)); }
  bool failed() const { return false; }

  // The finished value (the last one completed at the top).
  Value take() { return std::move(done_); }

 private:
  void close();
  void place(Value value);

  std::vector<Value> open_;        // containers being filled
  std::vector<std::string> keys_;  // the key of each open object's next member
  Value done_;
};

// A cell reading as a value.
Value to_value(const CellValue& cell);

// The document of a message list. Never fails; the top is always an object,
// with every object sorted by key.
Value to_json(const std::vector<ast::AgentMessage>& messages);

}  // namespace quorvil::json
