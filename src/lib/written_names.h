#pragma once
// The names tool writes must read back as the same names: a line break ends
// the line it stands on, ":" and "|" cut a parameter or a field where they
// stand, and a function's or schema's name is written between "[" and "]".

#include <string_view>

namespace quorvil::py {

enum class NameRole { Function, Schema, Parameter, Field };

// Why the name would not read back in its role ("holds a line break", ...),
// or null when it reads back.
const char* unwritable(std::string_view name, NameRole role);

// ValueError "{kind} '{owner}': {role} '{name}' would not read back: it
// {reason}", the names written as Python reprs. Returns false.
bool fail_unwritable(const char* kind, std::string_view owner, NameRole role, std::string_view name,
                     const char* reason);

// True when the name reads back in its role; otherwise fail_unwritable.
bool check_written_name(const char* kind, std::string_view owner, NameRole role,
                        std::string_view name);

}  // namespace quorvil::py
