#pragma once
// Names the import makes from JSON keys and "kind" values, written so that
// the notation reads each back as one name at its place: a character the
// grammar would take for its own syntax there is written as "%" and two
// uppercase hexadecimal digits per UTF-8 byte. Every other character, "%"
// included, stays as it is, so most names are written unchanged.

#include <cstddef>
#include <string_view>

namespace quorvil::json {

enum class NamePlace : unsigned char {
  Label,        // a schema's label, also inside "@label.ID"
  Field,        // a field of a schema, an output of a result
  FirstOutput,  // a result's first output, where a "[" would read as a bracket
};

// Whether `name` is written as it is at `place`.
bool name_as_is(std::string_view name, NamePlace place);

// How many bytes `name` takes as written at `place`.
std::size_t written_name_size(std::string_view name, NamePlace place);

// Writes `name` as written at `place` at `out` (room for
// written_name_size bytes); returns the end.
char* write_name(char* out, std::string_view name, NamePlace place);

// A name as written at its place, as a piece for the writers of
// serializer/notation.h.
struct WrittenName {
  std::string_view name;
  NamePlace place;
  std::size_t size() const { return written_name_size(name, place); }
  char* write(char* out) const { return write_name(out, name, place); }
};

}  // namespace quorvil::json
