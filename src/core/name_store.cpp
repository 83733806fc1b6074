#include "core/name_store.h"

#include <algorithm>

#include "core/growing.h"

namespace quorvil {

namespace {

constexpr std::size_t kLargestBlock = std::size_t{64} << 10;

}  // namespace

char* NameStore::room(std::size_t size) {
  if (size > left_) {
    // A long text gets a block of its own; the current block stays open.
    if (size > next_block_ / 4) {
      blocks_.push_back(std::make_unique<char[]>(size));
      return blocks_.back().get();
    }
    blocks_.push_back(std::make_unique<char[]>(next_block_));
    next_ = blocks_.back().get();
    left_ = next_block_;
    next_block_ = std::min(2 * next_block_, kLargestBlock);
  }
  char* at = next_;
  next_ += size;
  left_ -= size;
  return at;
}

std::string_view NameStore::keep(std::string_view text) {
  if (text.empty()) return {};
  char* at = room(text.size());
  copy_bytes(at, text.data(), text.size());
  return {at, text.size()};
}

}  // namespace quorvil
