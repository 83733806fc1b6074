#pragma once
// Copies of short texts (labels, field names) kept for the life of a call:
// blocks that never move, so views of what was kept stay valid. Blocks grow
// with what is kept, so their number stays small, up to a size that bounds
// the room left unused in the last one.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quorvil {

class NameStore {
 public:
  std::string_view keep(std::string_view text);
  // Room for `size` bytes, to write once; it never moves.
  char* room(std::size_t size);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_block_ = 1024;
};

}  // namespace quorvil
