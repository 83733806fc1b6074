#pragma once
// A value tree as compact JSON text, its strings and numbers written by the
// library's writer (json_codec/writer.h). Objects are written in the member
// order they hold, so a document (sorted objects) comes out with sorted keys.

#include <string>

#include "json_codec/writer.h"
#include "json_tree/value.h"

namespace quorvil::json {

// Appends the compact JSON text of a value. Recursion follows the depth of the
// tree, which every producer of trees here bounds.
void append_value(std::string& out, const Value& value);

inline std::string to_text(const Value& value) {
  std::string out;
  append_value(out, value);
  return out;
}

}  // namespace quorvil::json
