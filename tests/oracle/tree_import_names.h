#pragma once
// Labels and field names made from JSON keys, as the notation must read them
// back: characters that would read as syntax at their place become "%XX",
// one per UTF-8 byte.

#include <string>
#include <string_view>

namespace quorvil::json::oracle {

enum class Place { Label, Field, FirstOutput };

std::string written_name(std::string_view name, Place place);

}  // namespace quorvil::json::oracle
