#pragma once
// The trimmed form of a text: leading and trailing characters with the Unicode
// White_Space property removed. The text may be any bytes; invalid UTF-8 counts
// as non-whitespace and nothing is read outside the view.

#include <cstddef>
#include <string_view>

namespace quorvil::text {

namespace detail {
std::string_view trim_slow(std::string_view text) noexcept;
}  // namespace detail

// True for the bytes that can never begin or end a whitespace character, which
// is almost every byte of real text; lets `trim` skip decoding.
constexpr bool is_plain_byte(char c) noexcept {
  auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x80;
}

inline std::string_view trim(std::string_view text) noexcept {
  if (!text.empty() && is_plain_byte(text.front()) && is_plain_byte(text.back())) return text;
  return detail::trim_slow(text);
}

// Byte length of the whitespace character that starts `text`, 0 if none does.
std::size_t leading_space_length(std::string_view text) noexcept;

// `text` without its leading whitespace.
inline std::string_view trim_leading(std::string_view text) noexcept {
  while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  return text;
}

// Byte length of the whitespace character that ends `text`, 0 if none does.
std::size_t trailing_space_length(std::string_view text) noexcept;

inline bool has_line_break(std::string_view text) noexcept {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A text that must stand on one line of the notation (a description, an
// error message), made one line when it holds line breaks: its lines
// trimmed as the parser trims lines, the empty ones left out, the rest
// joined with single spaces. Cutting at every CR and every LF cuts CR LF
// too: the empty piece between them goes. A text without a line break is
// kept exactly. `out` is anything with append(string_view) and push_back.
template <class Out>
void append_one_line(Out& out, std::string_view text) {
  if (!has_line_break(text)) {
    out.append(text);
    return;
  }
  bool first = true;
  for (;;) {
    const std::size_t stop = text.find_first_of("\r\n");
    const std::string_view line = trim(text.substr(0, stop));
    if (!line.empty()) {
      if (!first) out.push_back(' ');
      out.append(line);
      first = false;
    }
    if (stop == std::string_view::npos) return;
    text.remove_prefix(stop + 1);
  }
}

// The size of what append_one_line writes.
inline std::size_t one_line_size(std::string_view text) {
  if (!has_line_break(text)) return text.size();
  struct Counter {
    std::size_t size = 0;
    void append(std::string_view piece) { size += piece.size(); }
    void push_back(char) { ++size; }
  } counter;
  append_one_line(counter, text);
  return counter.size;
}

}  // namespace quorvil::text
