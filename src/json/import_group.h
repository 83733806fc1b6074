#pragma once
// Record groups of a data document: an array of objects found under the root
// (or one level down) becomes the records of one label, linked to a parent
// record made of the root's scalar members.

#include <string_view>

#include "json/import_registry.h"
#include "json/value.h"

namespace quorvil::json {

// `elements` is an array of objects (its first element is an object);
// `group_key` is the root member it was found in; `root` gives the parent
// record's members.
void import_record_group(std::string_view label, const Array& elements, std::string_view group_key,
                         const Object& root, ImportRegistry& registry);

}  // namespace quorvil::json
