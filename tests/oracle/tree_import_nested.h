#pragma once
// Flattens one JSON object into a record of a labelled schema: nested objects
// and arrays of objects become records of their own, linked by IDs.

#include <cstdint>
#include <string>
#include <string_view>

#include "json_tree/value.h"
#include "oracle/tree_import_registry.h"

namespace quorvil::json::oracle {

// How many extractor calls may be active at once. Trees read from JSON text
// nest at most 127 levels, and every nested call goes at least one level
// deeper, so such documents never reach this bound. Trees built elsewhere
// (the Python face) can be deeper: at the bound, an object or array of objects
// is kept as one Str cell holding its JSON text instead of being extracted.
inline constexpr int kMaxExtractDepth = 128;

// The record that children of an array of objects point back to.
struct ParentLink {
  std::string_view label;
  std::string_view id;  // the parent's ID text, used unchanged
};

// Makes the record for `object` under `label` (and those of everything nested
// in it) and returns the record's ID. `depth` is 1 for a call that is not made
// by the extractor itself.
std::int64_t extract_nested_record(ImportRegistry& registry, ImportRegistry::Label& label,
                                   const Object& object, const ParentLink* parent, int depth);

// The same, returning the record's ID as text.
std::string extract_nested_data(std::string_view label, const Object& object,
                                ImportRegistry& registry, const ParentLink* parent = nullptr,
                                int depth = 1);

}  // namespace quorvil::json::oracle
