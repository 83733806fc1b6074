// Writes messages in the JSON encoding of their structured form straight into
// the output string: this runs on every parse of the C face, so no value tree
// is built in between. The records are walked by their descriptions
// (ast/structured_form.h), so keys follow the declared field order.

#include "ast/structured_json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "ast/structured_form.h"
#include "json_codec/writer.h"

namespace quorvil::ast {

namespace {

using namespace std::string_view_literals;

// Keys and variant names are plain ASCII with nothing to escape: each is
// written with its quotes (and, as a key, its colon) in one append.

struct Quoted {
  char text[32];
  std::size_t size;
};

constexpr Quoted quoted(form::Word word, bool as_key) {
  Quoted q{};
  const std::string_view name = form::text(word);
  q.text[q.size++] = '"';
  for (char c : name) q.text[q.size++] = c;
  q.text[q.size++] = '"';
  if (as_key) q.text[q.size++] = ':';
  return q;
}

template <bool AsKey>
constexpr auto kQuoted = []() {
  std::array<Quoted, form::kWordCount> table{};
  for (std::size_t i = 0; i < form::kWordCount; ++i) {
    table[i] = quoted(static_cast<form::Word>(i), AsKey);
  }
  return table;
}();

void append_name(std::string& out, form::Word word) {
  const Quoted& q = kQuoted<false>[static_cast<std::size_t>(word)];
  out.append(q.text, q.size);
}

void append_key(std::string& out, form::Word word) {
  const Quoted& q = kQuoted<true>[static_cast<std::size_t>(word)];
  out.append(q.text, q.size);
}

constexpr std::size_t kMaxRoom = std::size_t{1} << 16;

template <typename Cells>
std::size_t cells_room(const Cells& cells) {
  std::size_t room = 2 + cells.size();
  for (const auto& cell : cells) room += json::max_string_size(cell.size());
  return room;
}

template <typename Cells>
char* write_cells(char* p, const Cells& cells) {
  *p++ = '[';
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) *p++ = ',';
    first = false;
    p = json::write_string(p, cell);
  }
  *p++ = ']';
  return p;
}

// Records are most of what a parse writes: each is written at its end of
// `out` through a pointer into room made once, not cell by cell. Past
// kMaxRoom (a record of cells several kilobytes long) the room would be a
// waste and the cells are appended one by one.
template <typename Cells>
void append_cells(std::string& out, const Cells& cells) {
  const std::size_t room = cells_room(cells);
  if (room > kMaxRoom) {
    out.push_back('[');
    bool first = true;
    for (const auto& cell : cells) {
      if (!first) out.push_back(',');
      first = false;
      json::append_string(out, cell);
    }
    out.push_back(']');
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + room);
  char* p = write_cells(out.data() + start, cells);
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// Every value writer is declared first: they call each other through the
// templates below.
template <typename T>
void write(std::string& out, const std::vector<T>& items);
template <typename T>
  requires form::is_record<T>
void write(std::string& out, const T& record);
void write(std::string& out, const AgentMessage& message);

void write(std::string& out, const std::string& text) { json::append_string(out, text); }

void write(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::append_string(out, *text);
  } else {
    out.append("null"sv);
  }
}

void write(std::string& out, bool flag) { out.append(flag ? "true"sv : "false"sv); }

void write(std::string& out, std::int32_t number) { json::append_int(out, number); }

void write(std::string& out, const Record& record) { append_cells(out, record); }

void write(std::string& out, const Argument& argument) {
  out.push_back('[');
  json::append_string(out, argument.first);
  out.push_back(',');
  json::append_string(out, argument.second);
  out.push_back(']');
}

void write(std::string& out, const DslType& type) {
  const form::Word name = form::kTypeVariants[static_cast<std::size_t>(type.kind)];
  if (type.kind != TypeKind::Reference) {
    append_name(out, name);
    return;
  }
  out.push_back('{');
  append_key(out, name);
  out.push_back('[');
  json::append_string(out, type.label);
  out.push_back(',');
  json::append_string(out, type.field);
  out.append("]}"sv);
}

void write(std::string& out, ResultStatus status) {
  append_name(out, form::kStatusVariants[static_cast<std::size_t>(status)]);
}

template <typename T>
void write(std::string& out, const std::vector<T>& items) {
  out.push_back('[');
  bool first = true;
  for (const T& item : items) {
    if (!first) out.push_back(',');
    first = false;
    write(out, item);
  }
  out.push_back(']');
}

// The fields of a record with index in [from, to), each as key and value,
// a comma before each but the record's first.
template <typename T>
  requires form::is_record<T>
void write_fields(std::string& out, const T& record, std::size_t from, std::size_t to) {
  std::size_t i = 0;
  form::for_each_field<T>([&](const auto& field) {
    if (i >= from && i < to) {
      if (i != 0) out.push_back(',');
      append_key(out, field.key);
      write(out, record.*field.member);
    }
    return ++i < to;
  });
}

template <typename T>
  requires form::is_record<T>
void write(std::string& out, const T& record) {
  out.push_back('{');
  write_fields(out, record, 0, form::field_count<T>);
  out.push_back('}');
}

void write(std::string& out, const AgentMessage& message) {
  out.push_back('{');
  append_key(out, form::kMessageVariants[message.index()]);
  std::visit([&out](const auto& block) { write(out, block); }, message);
  out.push_back('}');
}

// Where the records of a data block stand among its fields: the streamed
// data message writes the fields before them, the records one by one, then
// the fields after them.
constexpr std::size_t kRecordsIndex =
    form::shape_of<DataBlock>.index_of(form::text(form::Word::records));
static_assert(kRecordsIndex != form::RecordShape::kNone);

}  // namespace

void append_messages_json(std::string& out, const std::vector<AgentMessage>& messages) {
  write(out, messages);
}

void append_message_json(std::string& out, const AgentMessage& message) { write(out, message); }

void append_data_begin(std::string& out, const std::string* schema_label) {
  DataBlock head;
  if (schema_label != nullptr) head.schema_label = *schema_label;
  out.push_back('{');
  append_key(out, form::message_variant<DataBlock>());
  out.push_back('{');
  write_fields(out, head, 0, kRecordsIndex);
  if (kRecordsIndex != 0) out.push_back(',');
  append_key(out, form::Word::records);
  out.push_back('[');
}

void append_record(std::string& out, std::span<const std::string_view> cells, bool first) {
  if (!first) out.push_back(',');
  append_cells(out, cells);
}

std::size_t record_room(std::span<const std::string_view> cells) { return 1 + cells_room(cells); }

char* write_record(char* out, std::span<const std::string_view> cells, bool first) {
  if (!first) *out++ = ',';
  return write_cells(out, cells);
}

void append_data_end(std::string& out) {
  out.push_back(']');
  write_fields(out, DataBlock{}, kRecordsIndex + 1, form::field_count<DataBlock>);
  out.append("}}"sv);
}

}  // namespace quorvil::ast
