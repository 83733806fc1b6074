/*
 * Builds a value tree from the writer's calls. Scalars and finished containers alike go through
 * place, which gives them to the innermost open container or, with none open, keeps them as the
 * result. Each begin needs its end before take is called.
 */
#include "json_tree/export_tree.h"

#include <utility>

#include "json/export_input.h"
#include "json/export_sink.h"
#include "json/export_writer.h"

namespace quorvil::json {

void TreeSink::uint_text(std::string_view text) { place(Value(number_from_text<std::uint64_t>(text))); }
void TreeSink::int_text(std::string_view text) { place(Value(number_from_text<std::int64_t>(text))); }
void TreeSink::float_text(std::string_view text) { place(Value(number_from_text<double>(text))); }

void TreeSink::close() {
  // Taken off the stack before place runs, so that place finds the parent at the back.
  Value value = std::move(open_.back());
  open_.pop_back();
  place(std::move(value));
}

void TreeSink::place(Value value) {
  if (open_.empty()) {
    done_ = std::move(value);
  } else if (open_.back().is_array()) {
    open_.back().as_array().push_back(std::move(value));
  } else {
    // A nested object has used up its own keys by now, so the last key belongs to this one.
    open_.back().as_object().emplace_back(std::move(keys_.back()), std::move(value));
    keys_.pop_back();
  }
}

Value to_value(const CellValue& cell) {
  TreeSink sink;
  emit_cell(sink, cell);
  return sink.take();
}

Value to_json(const std::vector<ast::AgentMessage>& messages) {
  const exporting::ExportInput input = exporting::collect_messages(messages);
  TreeSink sink;
  exporting::write_document(input, sink);
  return sink.take();
}

}  // namespace quorvil::json
