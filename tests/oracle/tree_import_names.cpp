/*
 * Finds where the white space at both ends of a name stops, then copies the name byte by byte,
 * writing those end bytes and the characters that are syntax at the given place as percent
 * escapes.
 */
#include "oracle/tree_import_names.h"

#include <cstdio>

#include "core/text.h"

namespace quorvil::json::oracle {

std::string written_name(std::string_view name, Place place) {
  // The white space at either end, one character at a time.
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end) {
    const std::size_t n = text::leading_space_length(name.substr(begin));
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const std::size_t n = text::trailing_space_length(name.substr(begin, end - begin));
    if (n == 0) break;
    end -= n;
  }
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    bool syntax = c == ':' || c == '|' || c == '\n' || c == '\r';
    if (place == Place::Label && (c == '.' || c == '[' || c == ']')) syntax = true;
    if (i == 0 && (c == '@' || (c == '[' && place == Place::FirstOutput))) syntax = true;
    if (syntax || i < begin || i >= end) {
      char escaped[4];
      // The cast keeps a byte above 0x7F from sign-extending into more than two digits; four chars
      // hold the percent sign, two digits and the terminator.
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quorvil::json::oracle
