#include "json/import_names.h"

#include "core/growing.h"
#include "core/text.h"

namespace quorvil::json {

namespace {

// What the grammar reads as syntax wherever it stands in a name: the
// separators of a definition and of a field list, and in a label also those
// of a schema header and of a reference.
bool syntax_anywhere(char c, NamePlace place) {
  switch (c) {
    case ':':
    case '|':
    case '\n':
    case '\r':
      return true;
    case '.':
    case '[':
    case ']':
      return place == NamePlace::Label;
    default:
      return false;
  }
}

// What the grammar reads as syntax at the start of a name: "@" opens a
// reference (or a parent link), "[" a result's output list.
bool syntax_first(char c, NamePlace place) { return c == '@' || (c == '[' && place == NamePlace::FirstOutput); }

// The bytes of `name` that are written as they are: those of its trimmed
// form, from `first` up to `last`.
struct Kept {
  std::size_t first;
  std::size_t last;
};

Kept kept_span(std::string_view name) {
  const std::string_view core = text::trim(name);
  const auto first = static_cast<std::size_t>(core.data() - name.data());
  return {first, first + core.size()};
}

bool escaped(std::string_view name, std::size_t i, Kept kept, NamePlace place) {
  return i < kept.first || i >= kept.last || syntax_anywhere(name[i], place) ||
         (i == 0 && syntax_first(name[i], place));
}

}  // namespace

bool name_as_is(std::string_view name, NamePlace place) {
  if (name.empty()) return true;
  if (syntax_first(name.front(), place)) return false;
  for (char c : name) {
    if (syntax_anywhere(c, place)) return false;
  }
  return text::trim(name).size() == name.size();
}

std::size_t written_name_size(std::string_view name, NamePlace place) {
  if (name_as_is(name, place)) return name.size();
  const Kept kept = kept_span(name);
  std::size_t size = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (escaped(name, i, kept, place)) size += 2;
  }
  return size;
}

char* write_name(char* out, std::string_view name, NamePlace place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (name_as_is(name, place)) return copy_bytes(out, name.data(), name.size());
  const Kept kept = kept_span(name);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (escaped(name, i, kept, place)) {
      *out++ = '%';
      *out++ = kHex[byte >> 4];
      *out++ = kHex[byte & 0xF];
    } else {
      *out++ = name[i];
    }
  }
  return out;
}

}  // namespace quorvil::json
