#pragma once
// Where the JSON export writes the document: a sink receives it as a stream
// of events in document order, objects with their keys already in ascending
// byte order. Two sinks are in the library: JSON text (quorvil_to_json) and
// Python objects (the module's to_json); the tests add a third that builds a
// value tree (tests/json_tree/export_tree.h).
//
// A sink provides:
//
//   using Key = ...;                       a key made ahead, cheap to write
//   Key make_key(std::string_view text);   called before any event
//   void begin_object(); void end_object();
//   void begin_array();  void end_array();
//   void key(const Key& key);              before each member's value
//   void key(std::string_view text);       a key not made ahead
//   void null(); void boolean(bool value);
//   void uint_number(std::uint64_t value); void int_number(std::int64_t value);
//   void float_number(double value);       finite values only
//   void uint_text(std::string_view);      numbers given by their written
//   void int_text(std::string_view);       form (see CellForm): a text sink
//   void float_text(std::string_view);     copies them, others read them
//   void string(std::string_view text);    UTF-8 in, as far as the input is
//   bool failed() const;                   the writer stops early once true
//
// Nothing in a sink decides what the document holds; the writer
// (export_writer.h) and the helpers below do, once for all sinks.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string_view>

#include "json/export_cells.h"
#include "json_codec/tape.h"
#include "json_codec/tape_members.h"
#include "json_codec/tape_reader.h"
#include "json_codec/tape_text.h"

namespace quorvil::json {

template <typename S>
concept DocumentSink = requires(S sink, const S& const_sink, const typename S::Key& key, std::string_view text) {
  { sink.make_key(text) } -> std::same_as<typename S::Key>;
  sink.begin_object();
  sink.end_object();
  sink.begin_array();
  sink.end_array();
  sink.key(key);
  sink.key(text);
  sink.null();
  sink.boolean(true);
  sink.uint_number(std::uint64_t{0});
  sink.int_number(std::int64_t{0});
  sink.float_number(0.0);
  sink.uint_text(text);
  sink.int_text(text);
  sink.float_text(text);
  sink.string(text);
  { const_sink.failed() } -> std::same_as<bool>;
};

// The value of a number given by its written form, for the sinks that read
// it (the text is valid, so the reading cannot fail).
template <typename Number>
Number number_from_text(std::string_view text) {
  Number value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A value of a tape, replayed: objects in key order with the last of
// repeated keys, numbers by their written form. Recursion follows the
// tape's depth, which the JSON reader bounds.
template <DocumentSink Sink>
void emit_tape(Sink& sink, const Tape& tape, std::uint32_t index, KeyScratch& scratch) {
  switch (tape.kind(index)) {
    case NodeKind::Null:
      sink.null();
      return;
    case NodeKind::True:
      sink.boolean(true);
      return;
    case NodeKind::False:
      sink.boolean(false);
      return;
    case NodeKind::Int: {
      const std::string_view text = tape.text(index);
      if (text.front() == '-') {
        sink.int_text(text);
      } else {
        sink.uint_text(text);
      }
      return;
    }
    case NodeKind::FloatText:
      sink.float_text(tape.text(index));
      return;
    case NodeKind::Float:
      sink.float_number(tape.float_value(index));
      return;
    case NodeKind::String:
      sink.string(tape.text(index));
      return;
    case NodeKind::Array: {
      sink.begin_array();
      const std::uint32_t count = tape.count(index);
      std::uint32_t element = index + 1;
      for (std::uint32_t i = 0; i < count; ++i, element = tape.end(element)) emit_tape(sink, tape, element, scratch);
      sink.end_array();
      return;
    }
    case NodeKind::Object: {
      const std::size_t base = scratch.size();
      const std::size_t count = sorted_members(tape, index, scratch);
      sink.begin_object();
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t key = scratch[base + i];
        sink.key(tape.text(key));
        emit_tape(sink, tape, key + 1, scratch);
      }
      sink.end_object();
      scratch.truncate(base);
      return;
    }
  }
}

// A cell as its reading decided.
template <DocumentSink Sink>
void emit_cell(Sink& sink, const CellValue& cell) {
  switch (cell.form) {
    case CellForm::String:
      sink.string(cell.text);
      return;
    case CellForm::Null:
      sink.null();
      return;
    case CellForm::True:
      sink.boolean(true);
      return;
    case CellForm::False:
      sink.boolean(false);
      return;
    case CellForm::UIntText:
      sink.uint_text(cell.text);
      return;
    case CellForm::IntText:
      sink.int_text(cell.text);
      return;
    case CellForm::FloatText:
      sink.float_text(cell.text);
      return;
    case CellForm::UInt:
      sink.uint_number(cell.number.u);
      return;
    case CellForm::Int:
      sink.int_number(cell.number.i);
      return;
    case CellForm::Float:
      sink.float_number(cell.number.d);
      return;
    case CellForm::Json:
      break;
  }
  // A JSON string, array or object in a cell is rare next to plain cells;
  // it is read into a tape, written out and dropped.
  Tape tape(cell.text);
  if (read_tape(cell.text, tape)) {
    KeyScratch scratch;
    emit_tape(sink, tape, 0, scratch);
  } else {
    sink.string(cell.text);
  }
}

}  // namespace quorvil::json
