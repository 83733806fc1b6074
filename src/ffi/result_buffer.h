#pragma once
// A result built straight into the malloc'd block that is handed to the
// caller, for entry points that write their result piece by piece: no final
// copy of the whole text. It grows by realloc, which moves a large block by
// remapping it rather than copying.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace quorvil::ffi {

class ResultBuffer {
 public:
  explicit ResultBuffer(std::size_t capacity) { grow(capacity); }
  ~ResultBuffer() { std::free(data_); }
  ResultBuffer(const ResultBuffer&) = delete;
  ResultBuffer& operator=(const ResultBuffer&) = delete;

  void append(std::string_view text) {
    // One byte is always kept free for the terminating NUL.
    if (capacity_ - size_ <= text.size()) grow(size_ + text.size() + 1);
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }

  void push_back(char c) { append(std::string_view(&c, 1)); }

  // Room for `size` more bytes at the end, to write through a pointer and
  // then commit(end of what was written).
  char* room(std::size_t size) {
    if (capacity_ - size_ <= size) grow(size_ + size + 1);
    return data_ + size_;
  }
  void commit(const char* end) noexcept { size_ = static_cast<std::size_t>(end - data_); }

  // Room for `capacity` bytes in all (and the NUL), made now.
  void reserve(std::size_t capacity) {
    if (capacity_ <= capacity) resize_block(capacity + 1);
  }

  // The NUL-terminated text, from now on the caller's. The block keeps its
  // spare room: shrinking a large block with realloc remaps it to a smaller
  // size, and glibc then serves the next call's block from fresh pages
  // (hundreds of page faults per call on canada.json).
  char* release() noexcept {
    data_[size_] = '\0';
    char* out = data_;
    data_ = nullptr;
    return out;
  }

 private:
  // Doubles while small; a large block grows by a quarter, since realloc
  // remaps it rather than copying it, and its spare room is memory the call
  // holds beside its result. Kept out of line, so that room() and append(),
  // called for every value written, stay small enough to be inlined.
  [[gnu::noinline]] void grow(std::size_t needed) {
    const std::size_t step = capacity_ < kLargeBlock ? capacity_ : capacity_ / 4;
    std::size_t capacity = capacity_ + step > needed ? capacity_ + step : needed;
    if (capacity < 4096) capacity = 4096;
    resize_block(capacity);
  }

  static constexpr std::size_t kLargeBlock = std::size_t{8} << 20;

  void resize_block(std::size_t capacity) {
    auto* data = static_cast<char*>(std::realloc(data_, capacity));
    if (data == nullptr) throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quorvil::ffi
