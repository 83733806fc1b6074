#pragma once
// What an import's steps pass to each other while a record is built: the
// fields a record carries and its cells, kept on stacks shared by nested
// steps.

#include <cstddef>
#include <string_view>

#include "ast/message.h"
#include "core/growing.h"

namespace quorvil::json {

// A field a record carries. A Reference field refers to the label named like
// the field (as a label is written), field "ID" (the only references the
// import makes). The kind is
// used when the field is new to its label's schema, or when the schema's
// field got its kind from null values alone: a field's kind is that of the
// first value met for it that is not null.
struct FieldSpec {
  std::string_view name;
  ast::TypeKind kind;
  bool from_null = false;  // the value met is null: `kind` is what null gives
};

// The cells of the records being built, as a stack: an extractor pushes its
// record's cells, nested extractors push theirs on top and take them off
// again before the outer one goes on. A cell whose text already stands
// somewhere that outlives the row (the document's own text) is kept as a
// view of it; other cells are written into the stack's text.
class CellStack {
 public:
  std::size_t size() const { return cells_.size(); }
  std::size_t held_bytes() const { return cells_.size() * sizeof(Cell) + text_.size(); }
  std::string_view cell(std::size_t i) const {
    const Cell& c = cells_[i];
    return c.data != nullptr ? std::string_view(c.data, c.length) : text_.view(c.offset, c.length);
  }
  // The cell is known to be written as it stands wherever it goes (a
  // number, an ID, a JSON literal): its text is not scanned again.
  bool plain(std::size_t i) const { return cells_[i].plain; }

  // A copy of `text`.
  void push(std::string_view text, bool plain = false) {
    open();
    text_.append(text);
    close(plain);
  }
  // `text` itself, which must stay in place until the cell is taken off.
  void push_view(std::string_view text, bool plain = false) {
    cells_.push_back({text.data(), text_.size(), text.size(), plain});
  }
  // Starts a cell written by appending to the returned text; close() ends it.
  GrowingText& open() {
    start_ = text_.size();
    return text_;
  }
  void close(bool plain = false) { cells_.push_back({nullptr, start_, text_.size() - start_, plain}); }
  void truncate(std::size_t count) {
    if (count < cells_.size()) text_.truncate(cells_[count].offset);
    cells_.truncate(count);
  }

 private:
  struct Cell {
    const char* data;    // the viewed text, or null for text_ at offset
    std::size_t offset;  // where the cell's text starts, or would, in text_
    std::size_t length;
    bool plain;
  };
  GrowingText text_;
  Growing<Cell> cells_;
  std::size_t start_ = 0;
};

}  // namespace quorvil::json
