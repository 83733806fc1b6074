#pragma once
// The import's two bounds, counted as it goes: the notation it will write
// (the budget) and the memory it holds meanwhile (the hold limit: the
// document's tape, its tables, the rows' text and its scratch), each counted
// before the text is written or the memory taken. Past either, the import
// stops early and fails instead of exhausting memory.

#include <cstddef>
#include <limits>

namespace quorvil::json {

class ImportBudget {
 public:
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  // `budget`: how many bytes of notation the rows and schemas may take;
  // `hold_limit`: how many bytes the import may hold meanwhile.
  explicit ImportBudget(std::size_t budget = kUnbounded, std::size_t hold_limit = kUnbounded)
      : budget_(budget), hold_limit_(hold_limit) {}

  // Counts `bytes` of memory as held; past the limit the import fails, as
  // past the budget.
  bool hold(std::size_t bytes) {
    if (bytes <= hold_limit_ - held_) {
      held_ += bytes;
      return true;
    }
    held_ = hold_limit_;
    exhausted_ = true;
    over_hold_limit_ = true;
    return false;
  }
  // Counts what `block` grows by when `count` more elements are asked of
  // it: its room as allocated, spare room included.
  template <class Block>
  bool hold_room(const Block& block, std::size_t count) {
    const std::size_t capacity = block.capacity_for(count);
    if (capacity == block.capacity()) return true;
    return hold((capacity - block.capacity()) * sizeof(*block.data()));
  }
  // Whether the import stopped for the memory it would hold rather than
  // for its notation.
  bool over_hold_limit() const { return over_hold_limit_; }

  // Counts `bytes` of output against the budget; false once it is spent.
  bool charge(std::size_t bytes) {
    if (!affordable(bytes)) return false;
    used_ += bytes;
    return true;
  }
  // Whether `bytes` more still fit, asked before copying a known amount;
  // the budget counts as spent when they do not.
  bool affordable(std::size_t bytes) {
    if (bytes <= budget_ - used_) return true;
    used_ = budget_;
    exhausted_ = true;
    return false;
  }
  // What a row of `width` fields takes as text when `count` cells taking
  // `cell_bytes` bytes as written are given: those, one separator or line
  // end per cell, and an empty cell with its separator per missing field.
  static std::size_t row_cost(std::size_t count, std::size_t cell_bytes, std::size_t width) {
    return (width > count ? (width - count) * 2 : 0) + cell_bytes + count;
  }
  // The least that `rows` rows of `width` fields take as text, every cell
  // an empty one; the most a size_t holds when that is more.
  static std::size_t least_rows_cost(std::size_t rows, std::size_t width) {
    if (width != 0 && rows > kUnbounded / 2 / width) return kUnbounded;
    return rows * width * 2;
  }
  bool exhausted() const { return exhausted_; }
  std::size_t budget() const { return budget_; }

 private:
  std::size_t budget_;
  std::size_t used_ = 0;
  std::size_t hold_limit_;
  std::size_t held_ = 0;
  bool over_hold_limit_ = false;
  bool exhausted_ = false;
};

}  // namespace quorvil::json
