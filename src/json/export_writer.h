#pragma once
// The JSON export: writes the document of an input into a sink, in one pass,
// depth first and in output order. This is the one place that decides what
// the document holds; the sinks only say how it is stored.
//
// The root object holds each top-level label's records, "functions", "call"
// and "result"; record objects pair cells by position with the fields of the
// schema block their data block was read with, follow references (a list of
// keys key by key) and nest child records (export_resolve.h has the limits
// on cycles, depth and work). Keys come out in ascending byte order: the
// order of each object's keys is fixed per schema block before writing
// (export_indexes.h).

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "json/export_cells.h"
#include "json/export_indexes.h"
#include "json/export_resolve.h"
#include "json/export_sink.h"
#include "serializer/notation.h"
#include "serializer/serializer.h"

namespace quorvil::json::exporting {

template <DocumentSink Sink>
class DocumentWriter {
 public:
  DocumentWriter(const ExportIndexes& indexes, Sink& sink)
      : indexes_(indexes), input_(indexes.input), sink_(sink), resolution_(indexes) {
    // The key of a child array, per child link.
    link_keys_.reserve(indexes.links.size());
    for (const ChildLink& link : indexes.links) link_keys_.push_back(sink.make_key(input_.labels[link.child].name));
    // A key per field key, at its first slot; the other slots of a key hold
    // an unused default.
    layout_keys_.resize(indexes.slots.size());
    for (const RecordShape& shape : indexes.shapes) {
      const Layout layout = indexes.layout(static_cast<ShapeId>(&shape - indexes.shapes.data()));
      for (std::size_t e = 0; e < layout.entries(); ++e) {
        if (!layout.has_key(e)) continue;
        layout_keys_[shape.first_slot + layout.plan[e].first_slot] =
            sink.make_key(indexes.key_name(shape, layout.full_slot(e).position));
      }
    }
  }

  // The root's keys in byte order: the top-level labels, among which
  // "call", "functions" and "result", when present, come in their places
  // and replace a label of the same name.
  void write() {
    const Fixed fixed[] = {{"call", Fixed::Call, input_.last_call != nullptr},
                           {"functions", Fixed::Functions, !input_.functions.empty()},
                           {"result", Fixed::Result, input_.last_result != nullptr}};
    std::size_t next = 0;
    sink_.begin_object();
    for (LabelId label : indexes_.top_level) {
      const std::string_view name = input_.labels[label].name;
      for (; next < std::size(fixed) && fixed[next].name < name; ++next) fixed_entry(fixed[next]);
      if (next < std::size(fixed) && fixed[next].name == name && fixed[next].present) continue;
      if (sink_.failed()) return;
      sink_.key(name);
      label_array(label);
    }
    for (; next < std::size(fixed); ++next) fixed_entry(fixed[next]);
    sink_.end_object();
  }

  std::uint64_t work_spent() const { return resolution_.work_spent(); }
  std::uint64_t work_budget() const { return resolution_.work_budget(); }
  std::uint64_t text_estimate() const { return resolution_.text_estimate(); }

 private:
  using Key = typename Sink::Key;

  struct Fixed {
    std::string_view name;
    enum What : std::uint8_t { Call, Functions, Result } what;
    bool present;
  };

  void fixed_entry(const Fixed& entry) {
    if (!entry.present || sink_.failed()) return;
    sink_.key(entry.name);
    switch (entry.what) {
      case Fixed::Call:
        call_object(*input_.last_call);
        break;
      case Fixed::Functions:
        functions();
        break;
      case Fixed::Result:
        result_object(*input_.last_result);
        break;
    }
  }

  void label_array(LabelId label) {
    sink_.begin_array();
    const std::uint32_t count = input_.labels[label].record_count;
    for (std::uint32_t i = 0; i < count && !sink_.failed(); ++i) record(label, i, 1);
    sink_.end_array();
  }

  // The record object of record `index` of `label`: null without a schema.
  void record(LabelId label, std::uint32_t index, std::uint32_t depth) {
    // Each depth has its own scratch: the cells of the records on the path
    // stay in use while their descendants are written.
    const Cells cells = input_.cells_of(input_.record(label, index), scratch_[depth]);
    const ShapeId shape_id = indexes_.shape_of(label, index);
    const std::uint64_t key_bytes = indexes_.key_bytes(shape_id, cells.size());
    if (input_.labels[label].schema == kNoSchema) {
      resolution_.charge(Resolution::cost(key_bytes, 0, cells));
      sink_.null();
      return;
    }
    resolution_.charge(Resolution::cost(key_bytes, indexes_.labels[label].link_count, cells));
    resolution_.set_on_path(label, index, true);
    sink_.begin_object();
    const RecordShape& shape = indexes_.shapes[shape_id];
    const Key* keys = layout_keys_.data() + shape.first_slot;
    const bool full = cells.size() >= shape.width;
    if (full && shape.plain) {
      // The common case: every key has one slot, and no child arrays.
      const Slot* slots = indexes_.slots.data() + shape.first_slot;
      for (std::uint32_t i = 0; i < shape.width; ++i) {
        sink_.key(keys[i]);
        cell(slots[i], cells[slots[i].position], depth);
      }
      sink_.end_object();
      resolution_.set_on_path(label, index, false);
      return;
    }
    const Layout layout = indexes_.layout(shape_id);
    const std::size_t entries = layout.entries();
    for (std::size_t e = 0; e < entries; ++e) {
      const PlanEntry& entry = layout.plan[e];
      // A child array with members replaces the field of the same name.
      if (entry.child != kNone && children(label, entry.child, cells, depth)) continue;
      if (!layout.has_key(e)) continue;
      const Slot* slot = full ? &layout.full_slot(e) : layout.slot_for(e, cells.size());
      if (slot == nullptr) continue;
      sink_.key(keys[entry.first_slot]);
      cell(*slot, cells[slot->position], depth);
    }
    sink_.end_object();
    resolution_.set_on_path(label, index, false);
  }

  // Writes the key and array of the children of a record through child link
  // `link` of its label, if it gets at least one child; reports whether.
  bool children(LabelId label, std::uint32_t link, Cells cells, std::uint32_t depth) {
    if (!resolution_.may_nest(depth)) return false;
    const std::string_view own_key = cells.empty() ? std::string_view() : cells.front();
    const LabelId child = indexes_.children(label)[link].child;
    const auto matches = resolution_.find_children(label, link, own_key, depth);
    std::size_t i = 0;
    while (i < matches.size() && resolution_.on_path(child, matches[i])) ++i;
    if (i == matches.size()) return false;
    sink_.key(link_keys_[indexes_.labels[label].first_link + link]);
    sink_.begin_array();
    record(child, matches[i], depth + 1);
    for (++i; i < matches.size(); ++i) {
      if (!resolution_.budget_left()) break;
      if (resolution_.on_path(child, matches[i])) continue;
      record(child, matches[i], depth + 1);
    }
    sink_.end_array();
    return true;
  }

  void cell(const Slot& slot, std::string_view text, std::uint32_t depth) {
    CellValue reading;
    switch (slot.rule) {
      case CellRule::Int:
        cell_reading(ast::TypeKind::Int, text, reading);
        break;
      case CellRule::Float:
        cell_reading(ast::TypeKind::Float, text, reading);
        break;
      case CellRule::Reference:
        follow(slot.target, text, depth);
        return;
      case CellRule::Json:
        parse_value_string(text, reading);
        break;
    }
    emit_cell(sink_, reading);
  }

  // A reference cell: the record it names; else its own value, in which a
  // list of keys has each key that names a record replaced by that record.
  void follow(LabelId target, std::string_view text, std::uint32_t depth) {
    if (enter(target, text, depth)) return;
    CellValue reading;
    parse_value_string(text, reading);
    if (reading.form != CellForm::Json) {
      emit_cell(sink_, reading);
      return;
    }
    Tape value(reading.text);
    if (!read_tape(reading.text, value)) {
      sink_.string(reading.text);  // not JSON after all: the text itself
      return;
    }
    // A string that holds a JSON array (the literal form of a first cell)
    // is a key list too.
    Tape inner;
    const Tape* list = &value;
    if (value.is_string(0)) {
      const std::string_view text = value.text(0);
      CellValue quoted;
      parse_value_string(text, quoted);
      if (quoted.form == CellForm::Json) {
        inner = Tape(quoted.text);
        if (read_tape(quoted.text, inner) && inner.is_array(0)) list = &inner;
      }
    }
    KeyScratch scratch;
    if (!list->is_array(0)) {
      emit_tape(sink_, value, 0, scratch);
      return;
    }
    sink_.begin_array();
    const std::uint32_t count = list->count(0);
    std::uint32_t element = 1;
    for (std::uint32_t i = 0; i < count; ++i, element = list->end(element)) {
      if (!enter_by_key(target, *list, element, depth)) emit_tape(sink_, *list, element, scratch);
    }
    sink_.end_array();
  }

  // Writes the record of `target` whose first cell is `key`, if there is one
  // that may be entered from a record at `depth`; reports whether.
  bool enter(LabelId target, std::string_view key, std::uint32_t depth) {
    if (target == kNoLabel || !resolution_.may_nest(depth)) return false;
    const std::uint32_t found = resolution_.find_first(target, key);
    if (found == CellTable::kAbsent || resolution_.on_path(target, found)) return false;
    record(target, found, depth + 1);
    return true;
  }

  // An element of a key list names a record by an integer's decimal text or
  // by a string's characters; anything else names none.
  bool enter_by_key(LabelId target, const Tape& list, std::uint32_t element, std::uint32_t depth) {
    const NodeKind kind = list.kind(element);
    if (kind != NodeKind::String && kind != NodeKind::Int) return false;
    return enter(target, list.text(element), depth);
  }

  void result_object(const ast::ResultBlock& result) {
    sink_.begin_object();
    sink_.key("data");
    sink_.begin_array();
    const Layout layout = indexes_.layout(indexes_.result_shape);
    const Key* row_keys = layout_keys_.data() + indexes_.shapes[indexes_.result_shape].first_slot;
    for (const RecordRef& row : input_.result_rows) {
      const Cells cells = input_.cells_of(row, scratch_[0]);
      resolution_.charge(Resolution::cost(indexes_.key_bytes(indexes_.result_shape, cells.size()), 0, cells));
      sink_.begin_object();
      for (std::size_t e = 0; e < layout.entries(); ++e) {
        const Slot* slot = layout.slot_for(e, cells.size());
        if (slot == nullptr) continue;
        sink_.key(row_keys[layout.plan[e].first_slot]);
        cell(*slot, cells[slot->position], 1);
      }
      sink_.end_object();
    }
    sink_.end_array();
    sink_.key("error");
    if (result.error_message) {
      sink_.string(*result.error_message);
    } else {
      sink_.null();
    }
    sink_.key("status");
    sink_.string(serializer::status_word(result.status));
    sink_.end_object();
  }

  void functions() {
    sink_.begin_array();
    for (const ast::FunctionDef* function : input_.functions) function_object(*function);
    sink_.end_array();
  }

  void function_object(const ast::FunctionDef& function) {
    sink_.begin_object();
    sink_.key("description");
    sink_.string(function.description);
    sink_.key("inputs");
    sink_.begin_object();
    for (std::uint32_t i : by_name_last_wins(function.inputs, [](const auto& p) { return std::string_view(p.name); })) {
      const ast::FunctionParam& param = function.inputs[i];
      sink_.key(std::string_view(param.name));
      sink_.begin_object();
      sink_.key("required");
      sink_.boolean(param.required);
      sink_.key("type");
      sink_.string(serializer::display(param.param_type));
      sink_.end_object();
    }
    sink_.end_object();
    sink_.key("name");
    sink_.string(function.name);
    sink_.key("outputs");
    sink_.begin_object();
    for (std::uint32_t i : by_name_last_wins(function.outputs, [](const auto& p) { return std::string_view(p.name); })) {
      const ast::FunctionParam& param = function.outputs[i];
      sink_.key(std::string_view(param.name));
      sink_.string(serializer::display(param.param_type));
    }
    sink_.end_object();
    sink_.end_object();
  }

  void call_object(const ast::CallBlock& call) {
    sink_.begin_object();
    sink_.key("arguments");
    sink_.begin_object();
    // Values stay strings: arguments are never typed.
    for (std::uint32_t i : by_name_last_wins(call.arguments, [](const auto& a) { return std::string_view(a.first); })) {
      sink_.key(std::string_view(call.arguments[i].first));
      sink_.string(call.arguments[i].second);
    }
    sink_.end_object();
    sink_.key("function");
    sink_.string(call.function_name);
    sink_.end_object();
  }

  // Positions of `items` in ascending order of their names; of several with
  // one name, only the last.
  template <typename Items, typename Name>
  static std::vector<std::uint32_t> by_name_last_wins(const Items& items, Name name) {
    std::vector<std::uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return name(items[a]) < name(items[b]); });
    std::vector<std::uint32_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i + 1 < order.size() && name(items[order[i + 1]]) == name(items[order[i]])) continue;
      kept.push_back(order[i]);
    }
    return kept;
  }

  const ExportIndexes& indexes_;
  const ExportInput& input_;
  Sink& sink_;
  Resolution resolution_;
  std::vector<Key> layout_keys_;  // parallel to indexes_.slots
  std::vector<Key> link_keys_;    // parallel to indexes_.links
  std::vector<CellScratch> scratch_ = std::vector<CellScratch>(kMaxRecordDepth + 1);  // by depth
};

// The whole export of an input into a sink.
template <DocumentSink Sink>
void write_document(const ExportInput& input, Sink& sink) {
  const ExportIndexes indexes(input);
  DocumentWriter<Sink> writer(indexes, sink);
  writer.write();
}

}  // namespace quorvil::json::exporting
