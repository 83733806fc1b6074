#pragma once
// Flattens one JSON object of a tape into a record of a labelled schema:
// nested objects and arrays of objects become records of their own, linked
// by IDs.

#include <cstdint>
#include <string_view>

#include "json/import_registry.h"
#include "json_codec/tape.h"

namespace quorvil::json {

// How many extractor calls may be active at once. Documents nest at most
// 127 levels (JSON text and Python objects alike), and every nested call goes
// at least one level deeper, so no document reaches this bound; it keeps the
// recursion bounded whatever the tape holds. At the bound, an object or array
// of objects is kept as one Str cell holding its JSON text.
inline constexpr int kMaxExtractDepth = 128;

// The record that children of an array of objects point back to.
struct ParentLink {
  std::string_view label;
  std::string_view field;  // "@" label ".ID"
  std::string_view id;     // the parent's ID text, used unchanged
};

// Makes the record for the object at `object` under `label` (and those of
// everything nested in it) and returns the record's ID. `depth` is 1 for a
// call that is not made by the extractor itself.
std::int64_t extract_nested_record(ImportRegistry& registry, ImportRegistry::Label& label, const Tape& tape,
                                   std::uint32_t object, const ParentLink* parent, int depth);

}  // namespace quorvil::json
