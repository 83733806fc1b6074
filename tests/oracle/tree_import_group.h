#pragma once
// Record groups of a data document: an array of objects found under the root
// (or one level down) becomes the records of one label, linked to a parent
// record made of the root's scalar members.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json_tree/value.h"
#include "oracle/tree_import_registry.h"

namespace quorvil::json::oracle {

// The root's scalar members, which every group's parent record copies,
// gathered once per document with their cell texts.
struct RootScalars {
  explicit RootScalars(const Object& root);
  std::vector<const Member*> members;  // in key order
  std::vector<std::string> cells;
  std::size_t cost = 0;  // what all of them take as row text
};

// `elements` is an array of objects (its first element is an object);
// `group_key` is the root member it was found in.
void import_record_group(std::string_view label, const Array& elements, std::string_view group_key,
                         const RootScalars& scalars, ImportRegistry& registry);

}  // namespace quorvil::json::oracle
