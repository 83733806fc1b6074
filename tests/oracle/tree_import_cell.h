#pragma once
// How single JSON values become cells and field types when a document is
// flattened into records.

#include <cstdint>
#include <string>

#include "ast/message.h"
#include "json_tree/value.h"

namespace quorvil::json::oracle {

// A non-empty array whose first element is an object. Only such arrays turn
// into records; the later elements may be anything (non-objects are skipped).
inline bool is_object_array(const Value& value) {
  if (!value.is_array()) return false;
  const Array& array = value.as_array();
  return !array.empty() && array.front().is_object();
}

// A string contributes its characters; anything else its compact JSON text.
void append_cell_text(std::string& out, const Value& value);

inline std::string cell_text(const Value& value) {
  if (value.is_string()) return value.as_string();
  std::string out;
  append_cell_text(out, value);
  return out;
}

// Decimal text of a record ID.
std::string id_text(std::int64_t id);

// The column type a sample member gets: Int, Float, a reference to the
// member's own label for objects and object-arrays, Str for everything else.
ast::DslType inferred_type(std::string_view key, const Value& value);

}  // namespace quorvil::json::oracle
