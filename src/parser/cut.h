#pragma once
// Cutting and stripping of line text. All results are views into the input.

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace quorvil::parser {

// Walks the pieces of a text cut at every `sep`. A text without `sep` is one
// piece, and so is the empty text; "a|" gives "a" and "".
class Pieces {
 public:
  Pieces(std::string_view text, char sep) noexcept
      : pos_(text.data()), end_(text.data() + text.size()), sep_(sep) {}

  bool next(std::string_view& piece) noexcept {
    if (done_) return false;
    auto size = static_cast<std::size_t>(end_ - pos_);
    const char* hit = size == 0 ? nullptr : static_cast<const char*>(std::memchr(pos_, sep_, size));
    const char* stop = hit != nullptr ? hit : end_;
    piece = std::string_view(pos_, static_cast<std::size_t>(stop - pos_));
    if (hit != nullptr) {
      pos_ = hit + 1;
    } else {
      done_ = true;
    }
    return true;
  }

 private:
  const char* pos_;
  const char* end_;
  char sep_;
  bool done_ = false;
};

// The two pieces of `text` cut at every `sep`, or nullopt unless there are
// exactly two (that is, unless `sep` occurs exactly once).
inline std::optional<std::pair<std::string_view, std::string_view>> cut_in_two(
    std::string_view text, char sep) noexcept {
  std::size_t at = text.find(sep);
  if (at == std::string_view::npos || text.find(sep, at + 1) != std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Cut at the first `sep` only; nullopt if there is none.
inline std::optional<std::pair<std::string_view, std::string_view>> cut_at_first(
    std::string_view text, char sep) noexcept {
  std::size_t at = text.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

inline std::string_view strip_leading_repeats(std::string_view text, std::string_view prefix) noexcept {
  while (!prefix.empty() && text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

inline std::string_view strip_leading(std::string_view text, char c) noexcept {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  return text;
}

inline std::string_view strip_trailing(std::string_view text, char c) noexcept {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// "[name]" -> "name": every leading "[" and every trailing "]" removed.
inline std::string_view strip_brackets(std::string_view text) noexcept {
  return strip_trailing(strip_leading(text, '['), ']');
}

}  // namespace quorvil::parser
