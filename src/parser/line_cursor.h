#pragma once
// The lines of a text, one at a time, with one line of look-ahead. Lines are
// handed out in trimmed form, since no reader ever looks at a line otherwise;
// they are views into the text, which must outlive the cursor.

#include <cstring>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace quorvil::parser {

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) noexcept
      : pos_(text.data()), end_(text.data() + text.size()) {}

  // The next line without taking it; nullopt at the end of the text.
  std::optional<std::string_view> peek() noexcept {
    if (!peeked_) {
      if (pos_ == end_) return std::nullopt;
      cut_line();
    }
    return line_;
  }

  // Takes the next line (the peeked one, if any); nullopt at the end of the text.
  std::optional<std::string_view> next() noexcept {
    std::optional<std::string_view> line = peek();
    if (line) {
      pos_ = after_;
      peeked_ = false;
    }
    return line;
  }

 private:
  // Cuts the line at pos_: up to the next line feed, a carriage return right
  // before it belonging to the line ending; a last line needs no line feed.
  void cut_line() noexcept {
    auto size = static_cast<std::size_t>(end_ - pos_);
    const char* lf = static_cast<const char*>(std::memchr(pos_, '\n', size));
    const char* stop = end_;
    after_ = end_;
    if (lf != nullptr) {
      after_ = lf + 1;
      stop = (lf != pos_ && lf[-1] == '\r') ? lf - 1 : lf;
    }
    line_ = text::trim(std::string_view(pos_, static_cast<std::size_t>(stop - pos_)));
    peeked_ = true;
  }

  const char* pos_;
  const char* end_;
  const char* after_ = nullptr;
  std::string_view line_;
  bool peeked_ = false;
};

}  // namespace quorvil::parser
