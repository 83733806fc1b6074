#pragma once
// What an import's steps pass to each other while a record is built: the
// fields a record carries and its cells, kept on stacks shared by nested
// steps.

#include <cstddef>
#include <cstdint>
#include <new>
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
// 16 bytes: a record as wide as the document stacks one per member.
struct FieldSpec {
  FieldSpec(std::string_view name, ast::TypeKind kind, bool from_null = false)
      : name_data(name.data()), name_size(static_cast<std::uint32_t>(name.size())), kind(kind), from_null(from_null) {
    // A name is shorter than 4 GiB (a tape's text is).
    if (name.size() > 0xFFFFFFFFu) throw std::bad_alloc();
  }
  std::string_view name() const { return {name_data, name_size}; }

  const char* name_data;
  std::uint32_t name_size;
  ast::TypeKind kind;
  bool from_null;  // the value met is null: `kind` is what null gives
};

// The cells of the records being built, as a stack: an extractor pushes its
// record's cells, nested extractors push theirs on top and take them off
// again before the outer one goes on. A cell whose text already stands
// somewhere that outlives the row (the document's own text) is kept as a
// view of it; other cells are written into the stack's text.
class CellStack {
 public:
  std::size_t size() const { return cells_.size(); }
  // The room its blocks take, spare room included.
  std::size_t held_bytes() const { return cells_.capacity() * sizeof(Cell) + text_.capacity(); }
  std::string_view cell(std::size_t i) const {
    const Cell& c = cells_[i];
    if ((c.flags & kView) != 0) return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(c.at)), c.length};
    return text_.view(static_cast<std::size_t>(c.at), c.length);
  }
  // The cell is known to be written as it stands wherever it goes (a
  // number, an ID, a JSON literal): its text is not scanned again.
  bool plain(std::size_t i) const { return (cells_[i].flags & kPlain) != 0; }

  // A copy of `text`.
  void push(std::string_view text, bool plain = false) {
    open();
    text_.append(text);
    close(plain);
  }
  // `text` itself, which must stay in place until the cell is taken off.
  void push_view(std::string_view text, bool plain = false) {
    cells_.push_back({static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data())), length(text.size()),
                      kView | (plain ? kPlain : 0u)});
  }
  // Starts a cell written by appending to the returned text; close() ends it.
  GrowingText& open() {
    start_ = text_.size();
    return text_;
  }
  void close(bool plain = false) {
    cells_.push_back({start_, length(text_.size() - start_), plain ? kPlain : 0u});
  }
  void trim() {
    cells_.trim();
    text_.trim();
  }
  // Takes the cells from `count` on off, with the text of those written
  // into the stack (from the first of them on: texts are written in order).
  void truncate(std::size_t count) {
    for (std::size_t i = count; i < cells_.size(); ++i) {
      if ((cells_[i].flags & kView) == 0) {
        text_.truncate(static_cast<std::size_t>(cells_[i].at));
        break;
      }
    }
    cells_.truncate(count);
  }

 private:
  // 16 bytes a cell: a record as wide as the document pushes one per member.
  struct Cell {
    std::uint64_t at;  // the viewed text's address, or where the text starts in text_
    std::uint32_t length;
    std::uint32_t flags;
  };
  static constexpr std::uint32_t kView = 1;
  static constexpr std::uint32_t kPlain = 2;
  // A cell is shorter than 4 GiB (a tape's text is).
  static std::uint32_t length(std::size_t size) {
    if (size > 0xFFFFFFFFu) throw std::bad_alloc();
    return static_cast<std::uint32_t>(size);
  }
  GrowingText text_;
  Growing<Cell> cells_;
  std::size_t start_ = 0;
};

}  // namespace quorvil::json
