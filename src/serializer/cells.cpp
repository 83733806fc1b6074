/*
 * Measures and writes cells and call argument values, falling back to a quoted literal where the
 * plain text would not read back. The measuring and writing loops split the text at the same bars,
 * so a buffer of the measured size fits exactly; the writers themselves check no bounds.
 */
#include "serializer/cells.h"

#include <cstring>

#include "json_codec/writer.h"

namespace quorvil::serializer {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kEscapedBar = "\\u007c"sv;

}  // namespace

namespace detail {

bool ends_need_literal(std::string_view cell, bool first) noexcept {
  // The cell must not be empty, since front() is read at once. A leading "[" matters only in the
  // first cell, where it would make the line look like a header.
  if ((first && cell.front() == '[') || (cell.size() == 1 && cell.front() == kEmptyCell)) return true;
  // Trimmed on reading: the white space would be lost.
  return text::leading_space_length(cell) != 0 || text::trailing_space_length(cell) != 0;
}

}  // namespace detail

std::size_t literal_size(std::string_view text) noexcept {
  // Starts with the two quotes. For "a|b" the total is 2 + 1 + 6 + 1 = 10.
  std::size_t size = 2;
  for (;;) {
    const std::size_t bar = text.find('|');
    size += json::escaped_size(text.substr(0, bar));
    if (bar == std::string_view::npos) return size;
    size += kEscapedBar.size();
    text.remove_prefix(bar + 1);
  }
}

char* write_literal(char* out, std::string_view text) noexcept {
  *out++ = '"';
  for (;;) {
    const std::size_t bar = text.find('|');
    // Only the text between bars is escaped; passing the bar's own escape through as well would
    // double its backslash.
    out = json::write_escaped(out, text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    std::memcpy(out, kEscapedBar.data(), kEscapedBar.size());
    out += kEscapedBar.size();
    text.remove_prefix(bar + 1);
  }
  *out++ = '"';
  return out;
}

char* write_cell(char* out, std::string_view cell, bool first) noexcept {
  if (cell.empty()) {
    *out++ = kEmptyCell;
    return out;
  }
  if (needs_literal(cell, first)) return write_literal(out, cell);
  std::memcpy(out, cell.data(), cell.size());
  return out + cell.size();
}

char* write_value(char* out, std::string_view value) noexcept {
  if (text::has_line_break(value)) return write_literal(out, value);
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!value.empty()) std::memcpy(out, value.data(), value.size());
  return out + value.size();
}

}  // namespace quorvil::serializer
