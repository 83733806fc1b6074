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

// Appends each byte of `bytes` as "%" and two uppercase hexadecimal digits:
// how a name keeps a character the grammar would misread at its place.
template <class Out>
void append_percent_bytes(Out& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

// A call argument key as the call grammar reads it back: a line is trimmed,
// its key ends at the first ":" and a line opening with "[" ends the
// arguments. So ":" anywhere, a "[" at the start and leading or trailing
// whitespace are written as percent bytes; every other key byte for byte.
template <class Out>
void append_argument_key(Out& out, std::string_view key) {
  std::size_t lead = 0;
  while (std::size_t n = leading_space_length(key.substr(lead))) lead += n;
  std::size_t trail = 0;
  while (lead + trail < key.size()) {
    const std::size_t n = trailing_space_length(key.substr(lead, key.size() - lead - trail));
    if (n == 0) break;
    trail += n;
  }
  append_percent_bytes(out, key.substr(0, lead));
  std::string_view middle = key.substr(lead, key.size() - lead - trail);
  if (lead == 0 && !middle.empty() && middle.front() == '[') {
    append_percent_bytes(out, middle.substr(0, 1));
    middle.remove_prefix(1);
  }
  for (;;) {
    const std::size_t colon = middle.find(':');
    out.append(middle.substr(0, colon));
    if (colon == std::string_view::npos) break;
    append_percent_bytes(out, ":");
    middle.remove_prefix(colon + 1);
  }
  append_percent_bytes(out, key.substr(key.size() - trail));
}

}  // namespace quorvil::text
