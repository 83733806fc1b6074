#pragma once
// The notation as it is written: its words (block headers, type words,
// status words), the reference form "@" label "." field, the empty cell "_"
// and the cell rule of cells.h. Every writer of the notation (the serializer,
// the JSON import, serialize_result) writes through these, so that a block
// is spelled in one place.
//
// The writers write to an output, which has append(text), push_back(byte),
// cell(text, first), plain_cell(text) and value(text). Three outputs are
// here: Count, which only adds up sizes, Write, which writes at a pointer
// with room for what Count counted, and Append, which grows a GrowingText. A text written in one
// allocation is written twice by the same code, once into a Count and once
// into a Write, so that the size and the text cannot disagree (written()).
//
// Besides string views, append() takes any piece with size() and
// write(char*) returning the end: a name written with escapes, say, which
// then needs no copy of its own.

#include <cassert>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ast/message.h"
#include "core/growing.h"
#include "core/text.h"
#include "serializer/cells.h"

namespace quorvil::serializer {

using namespace std::string_view_literals;

// The word of a type; a reference is written "@" label "." field instead,
// and has no word.
constexpr std::string_view type_word(ast::TypeKind kind) {
  switch (kind) {
    case ast::TypeKind::Int:
      return "int";
    case ast::TypeKind::Float:
      return "float";
    case ast::TypeKind::Any:
      return "any";
    default:
      return "str";
  }
}

// The word of a result's status, as its block holds it.
constexpr std::string_view status_word(ast::ResultStatus status) {
  return status == ast::ResultStatus::Success ? "SUCCESS"sv : "ERROR"sv;
}

// A piece of text that writes itself: its size, then its bytes at `out`.
template <class P>
concept Piece = requires(const P& piece, char* out) {
  { piece.size() } -> std::convertible_to<std::size_t>;
  { piece.write(out) } -> std::same_as<char*>;
};

// ---- Outputs.

// Adds up what would be written, and learns whether any cell is written as a
// literal: when none is, the Write that follows copies every cell as it is,
// so that each cell is scanned once.
class Count {
 public:
  void append(std::string_view text) { size_ += text.size(); }
  template <Piece P>
  void append(const P& piece) {
    size_ += piece.size();
  }
  void push_back(char) { ++size_; }
  // A record cell; `first`: it opens its record's line.
  void cell(std::string_view cell, bool first) {
    if (cell.empty()) {
      ++size_;
    } else if (needs_literal(cell, first)) {
      size_ += literal_size(cell);
      cells_as_is_ = false;
    } else {
      size_ += cell.size();
    }
  }
  // A cell known to be written as it stands (a number, an ID).
  void plain_cell(std::string_view cell) { size_ += cell.empty() ? 1 : cell.size(); }
  // A call argument's value.
  void value(std::string_view value) { size_ += value_size(value); }

  std::size_t size() const { return size_; }
  bool cells_as_is() const { return cells_as_is_; }

 private:
  std::size_t size_ = 0;
  bool cells_as_is_ = true;
};

// Writes at `at`, which has room for what a Count of the same writers
// counted; `cells_as_is`: that Count's cells_as_is().
class Write {
 public:
  Write(char* at, bool cells_as_is) : at_(at), cells_as_is_(cells_as_is) {}

  void append(std::string_view text) { at_ = copy_bytes(at_, text.data(), text.size()); }
  template <Piece P>
  void append(const P& piece) {
    at_ = piece.write(at_);
  }
  void push_back(char c) { *at_++ = c; }
  void cell(std::string_view cell, bool first) {
    if (cell.empty()) {
      *at_++ = kEmptyCell;
    } else if (cells_as_is_ || !needs_literal(cell, first)) {
      at_ = copy_bytes(at_, cell.data(), cell.size());
    } else {
      at_ = write_literal(at_, cell);
    }
  }
  void plain_cell(std::string_view cell) {
    if (cell.empty()) {
      *at_++ = kEmptyCell;
    } else {
      at_ = copy_bytes(at_, cell.data(), cell.size());
    }
  }
  void value(std::string_view value) { at_ = write_value(at_, value); }

  char* end() const { return at_; }

 private:
  char* at_;
  bool cells_as_is_;
};

// Appends to a GrowingText, a text written as it is made. A cell or a value
// may also be given as a function that appends its raw text (for text that
// is cheapest to make in place): it is then written again where the cell
// rule needs that.
template <class Raw>
concept RawText = std::invocable<Raw&, GrowingText&>;

class Append {
 public:
  explicit Append(GrowingText& text) : text_(text) {}

  void append(std::string_view text) { text_.append(text); }
  template <Piece P>
  void append(const P& piece) {
    text_.commit(piece.write(text_.room(piece.size())));
  }
  void push_back(char c) { text_.push_back(c); }
  void cell(std::string_view cell, bool first) {
    text_.commit(write_cell(text_.room(cell_size(cell, first)), cell, first));
  }
  template <RawText Raw>
  void cell(Raw raw, bool first) {
    const std::size_t start = text_.size();
    raw(text_);
    if (text_.size() == start) {
      text_.push_back(kEmptyCell);
    } else if (needs_literal(text_.view(start, text_.size() - start), first)) {
      rewrite_literal(start);
    }
  }
  void plain_cell(std::string_view cell) {
    if (cell.empty()) {
      text_.push_back(kEmptyCell);
    } else {
      text_.append(cell);
    }
  }
  // Raw text that holds nothing the parser would misread (record IDs): only
  // an empty one changes.
  template <RawText Raw>
  void plain_cell(Raw raw) {
    const std::size_t start = text_.size();
    raw(text_);
    if (text_.size() == start) text_.push_back(kEmptyCell);
  }
  void value(std::string_view value) { text_.commit(write_value(text_.room(value_size(value)), value)); }
  template <RawText Raw>
  void value(Raw raw) {
    const std::size_t start = text_.size();
    raw(text_);
    if (text::has_line_break(text_.view(start, text_.size() - start))) rewrite_literal(start);
  }

  std::size_t size() const { return text_.size(); }

 private:
  void rewrite_literal(std::size_t start) {
    const std::string copy(text_.view(start, text_.size() - start));
    text_.truncate(start);
    text_.commit(write_literal(text_.room(literal_size(copy)), copy));
  }
  GrowingText& text_;
};

// A call argument's key as the call grammar reads it back
// (text::append_argument_key), as a piece.
struct ArgumentKey {
  std::string_view key;
  std::size_t size() const {
    Count count;
    text::append_argument_key(count, key);
    return count.size();
  }
  char* write(char* out) const {
    Write to(out, true);
    text::append_argument_key(to, key);
    return to.end();
  }
};

// ---- Pieces of a block.

template <class Out>
void empty_cell(Out& out) {
  out.push_back(kEmptyCell);
}

template <class Out>
void separator(Out& out) {
  out.push_back('|');
}

template <class Out>
void line_end(Out& out) {
  out.push_back('\n');
}

// "@" label "." field: a reference's type, and the name of a field that
// links a record to its parent.
template <class Out, class Label, class Field>
void reference(Out& out, const Label& label, const Field& field) {
  out.push_back('@');
  out.append(label);
  out.push_back('.');
  out.append(field);
}

// A type whose reference, if it is one, names `label` "." `field`.
template <class Out, class Label, class Field>
void type(Out& out, ast::TypeKind kind, const Label& label, const Field& field) {
  if (kind == ast::TypeKind::Reference) {
    reference(out, label, field);
  } else {
    out.append(type_word(kind));
  }
}

template <class Out>
void type(Out& out, const ast::DslType& t) {
  type(out, t.kind, std::string_view(t.label), std::string_view(t.field));
}

// name ":" type, as a schema's field, a parameter or an output is written;
// `write_type(out)` writes the type.
template <class Out, class Name, class TypeWriter>
void typed_name(Out& out, const Name& name, TypeWriter write_type) {
  out.append(name);
  out.push_back(':');
  write_type(out);
}

// The items `each(out, i)` writes for i in [0, count), joined with "|".
template <class Out, class Each>
void joined(Out& out, std::size_t count, Each each) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) separator(out);
    each(out, i);
  }
}

// "[SCHEMA:" label "]" and its line end; the fields follow on one line.
template <class Out, class Label>
void schema_header(Out& out, const Label& label) {
  out.append("[SCHEMA:"sv);
  out.append(label);
  out.append("]\n"sv);
}

template <class Out>
void data_header(Out& out) {
  out.append("[DATA]\n"sv);
}

template <class Out>
void functions_header(Out& out) {
  out.append("[FUNCTIONS]\n"sv);
}

// "[CALL]", then the function's name in brackets; the arguments follow, one
// a line.
template <class Out, class Name>
void call_header(Out& out, const Name& function) {
  out.append("[CALL]\n["sv);
  out.append(function);
  out.append("]\n"sv);
}

// key ":" value, and its line end; `key` as the caller writes it.
template <class Out, class Key, class Value>
void argument(Out& out, const Key& key, const Value& value) {
  out.append(key);
  out.push_back(':');
  out.value(value);
  line_end(out);
}

// "[RESULT]", then the output columns in brackets (written between
// result_open and list_close); the rows follow.
template <class Out>
void result_open(Out& out) {
  out.append("[RESULT]\n["sv);
}

// The "]" that ends a bracketed list, and its line end.
template <class Out>
void list_close(Out& out) {
  out.append("]\n"sv);
}

// A result's status block and error block, the message (made one line)
// when there is one.
template <class Out>
void result_status(Out& out, ast::ResultStatus status, const std::string_view* error) {
  out.append("[STATUS:str]\n"sv);
  out.append(status_word(status));
  line_end(out);
  out.append("[ERROR:str]\n"sv);
  if (error != nullptr) {
    text::append_one_line(out, *error);
    line_end(out);
  }
}

// One record: its cells joined with "|", each as the cell rule says, and
// its line end. `cells`: an ast::Record or a row of ast::CellRows.
template <class Out, class Cells>
void record(Out& out, const Cells& cells) {
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) separator(out);
    out.cell(std::string_view(cell), first);
    first = false;
  }
  line_end(out);
}

// `rows`: a std::vector<ast::Record> or ast::CellRows.
template <class Out, class Rows>
void records(Out& out, const Rows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) record(out, rows[i]);
}

// ---- Blocks of the message model.

// Parameters as name ":" type, joined with "|"; `with_required`: a required
// one is marked "*" (a definition's inputs and outputs; never a result's
// columns).
template <class Out>
void parameters(Out& out, const std::vector<ast::FunctionParam>& params, bool with_required) {
  joined(out, params.size(), [&params, with_required](Out& o, std::size_t i) {
    const ast::FunctionParam& p = params[i];
    typed_name(o, std::string_view(p.name), [&p](Out& to) { type(to, p.param_type); });
    if (with_required && p.required) o.push_back('*');
  });
}

template <class Out>
void block(Out& out, const ast::SchemaBlock& b) {
  schema_header(out, std::string_view(b.label));
  joined(out, b.fields.size(), [&b](Out& o, std::size_t i) {
    const ast::SchemaField& f = b.fields[i];
    typed_name(o, std::string_view(f.name), [&f](Out& to) { type(to, f.field_type); });
  });
  line_end(out);
}

// "[DATA]" and the rows.
template <class Out, class Rows>
void data_block(Out& out, const Rows& rows) {
  data_header(out);
  records(out, rows);
}

template <class Out, class Rows>
void block(Out& out, const ast::BasicDataBlock<Rows>& b) {
  data_block(out, b.records);
}

template <class Out>
void block(Out& out, const ast::FunctionsBlock& b) {
  functions_header(out);
  for (const ast::FunctionDef& f : b.functions) {
    out.push_back('[');
    out.append(f.name);
    out.append("]\nDESC["sv);
    text::append_one_line(out, f.description);
    out.append("]\nIN["sv);
    parameters(out, f.inputs, true);
    out.append("]\nOUT["sv);
    parameters(out, f.outputs, true);
    list_close(out);
    // Every function, the last one included, is followed by an empty line.
    line_end(out);
  }
}

template <class Out>
void block(Out& out, const ast::CallBlock& b) {
  call_header(out, std::string_view(b.function_name));
  for (const ast::Argument& a : b.arguments) argument(out, std::string_view(a.first), a.second);
}

// A result block from its parts, for a writer that holds them apart.
template <class Out, class Rows>
void result_block(Out& out, const std::vector<ast::FunctionParam>& outputs, const Rows& rows,
                  ast::ResultStatus status, const std::optional<std::string>& error) {
  result_open(out);
  parameters(out, outputs, false);
  list_close(out);
  records(out, rows);
  const std::string_view message = error ? std::string_view(*error) : std::string_view();
  result_status(out, status, error ? &message : nullptr);
}

template <class Out, class Rows>
void block(Out& out, const ast::BasicResultBlock<Rows>& b) {
  result_block(out, b.output_schema, b.records, b.status, b.error_message);
}

template <class Out, class Rows>
void block(Out& out, const ast::BasicAgentMessage<Rows>& message) {
  std::visit([&out](const auto& b) { block(out, b); }, message);
}

// ---- One allocation.

// The text `write(out)` writes, appended to `text`: counted first, then
// written into room of exactly that size.
template <class Writer>
void append_written(std::string& text, Writer write) {
  Count count;
  write(count);
  const std::size_t start = text.size();
  text.resize(start + count.size());
  Write out(text.data() + start, count.cells_as_is());
  write(out);
  assert(out.end() == text.data() + text.size());
}

template <class Writer>
std::string written(Writer write) {
  std::string text;
  append_written(text, write);
  return text;
}

}  // namespace quorvil::serializer
