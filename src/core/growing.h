#pragma once
// A growing array of trivially copyable elements in one block that grows by
// realloc. A large block then moves by remapping its pages rather than by a
// copy that keeps the old and the new block alive at once, so the peak of a
// buffer that grows to n bytes stays near n. Its size only grows until
// truncate() or clear().

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

namespace quorvil {

// Copies the first and the last sizeof(Word) bytes of `n`, which together
// cover all of them when sizeof(Word) <= n <= 2 * sizeof(Word).
template <typename Word>
inline void copy_ends(char* out, const char* p, std::size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, p, sizeof(Word));
  std::memcpy(&tail, p + n - sizeof(Word), sizeof(Word));
  std::memcpy(out, &head, sizeof(Word));
  std::memcpy(out + n - sizeof(Word), &tail, sizeof(Word));
}

// Copies `n` bytes. Short texts (most keys, cells, numbers and words) are
// moved in one or two loads and stores, without a call.
inline char* copy_bytes(char* out, const char* p, std::size_t n) {
  if (n >= 8 && n <= 16) {
    copy_ends<std::uint64_t>(out, p, n);
  } else if (n >= 4 && n < 8) {
    copy_ends<std::uint32_t>(out, p, n);
  } else if (n > 0 && n < 4) {
    out[0] = p[0];
    out[n / 2] = p[n / 2];
    out[n - 1] = p[n - 1];
  } else if (n > 16) {
    std::memcpy(out, p, n);
  }
  return out + n;
}

template <typename T>
class Growing {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Growing() = default;
  ~Growing() { std::free(data_); }
  Growing(const Growing&) = delete;
  Growing& operator=(const Growing&) = delete;
  Growing(Growing&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Growing& operator=(Growing&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // The capacity the block has once room(count) has made room: what a
  // caller that bounds its memory counts before asking.
  std::size_t capacity_for(std::size_t count) const {
    if (capacity_ - size_ >= count) return capacity_;
    return grown_capacity(size_ + count);
  }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) resize_block(capacity);
  }

  void push_back(const T& value) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = value;
  }

  void append(const T* values, std::size_t count) {
    if (count == 0) return;
    if (capacity_ - size_ < count) grow(size_ + count);
    std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }

  // Room for `count` more elements at the end, written through the pointer
  // and then taken into the array with commit().
  T* room(std::size_t count) {
    if (capacity_ - size_ < count) grow(size_ + count);
    return data_ + size_;
  }
  void commit(const T* end) { size_ = static_cast<std::size_t>(end - data_); }

  // `count` more elements, left uninitialised.
  T* extend(std::size_t count) {
    T* at = room(count);
    size_ += count;
    return at;
  }

  void truncate(std::size_t size) { size_ = size; }
  void clear() { size_ = 0; }

  // Gives back most of a large block that holds far less than its room
  // (a quarter or less), keeping twice what it holds; small blocks stay.
  void trim() {
    constexpr std::size_t kLarge = std::size_t{1} << 18;
    if (capacity_ * sizeof(T) < kLarge || size_ > capacity_ / 4) return;
    if (size_ == 0) {
      release();
      return;
    }
    resize_block(2 * size_);
  }

  // Frees the block.
  void release() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  std::size_t grown_capacity(std::size_t needed) const {
    std::size_t capacity = capacity_ + capacity_ / 2;
    if (capacity < needed) capacity = needed;
    // A small first block: many of these hold a few elements for good (the
    // rows of a label with one record, say).
    if (capacity < 64 / sizeof(T) + 1) capacity = 64 / sizeof(T) + 1;
    return capacity;
  }
  void grow(std::size_t needed) { resize_block(grown_capacity(needed)); }

  void resize_block(std::size_t capacity) {
    if (capacity > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block = std::realloc(data_, capacity * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(block);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Text that grows in one block.
class GrowingText : public Growing<char> {
 public:
  void append(std::string_view text) {
    char* at = room(text.size());
    commit(copy_bytes(at, text.data(), text.size()));
  }
  void append(const char* text, std::size_t size) { Growing<char>::append(text, size); }
  std::string_view view() const { return {data(), size()}; }
  std::string_view view(std::size_t offset, std::size_t size) const { return {data() + offset, size}; }
};

}  // namespace quorvil
