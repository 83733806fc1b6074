// Names that would not read back from tool's text.

#include "lib/written_names.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "lib/py_ref.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

const char* unwritable(std::string_view name, NameRole role) {
  // Tested first for either kind of role, so a name with several faults reports only this one.
  if (name.find_first_of("\r\n") != std::string_view::npos) return "holds a line break";
  // Brackets matter only at the ends, where strip_brackets removes every one in a row: "list[int]"
  // is refused for its last byte, while "a[0]b" passes, as do ":" and "|".
  if (role == NameRole::Function || role == NameRole::Schema) {
    if (!name.empty() && name.front() == '[') return "begins with \"[\"";
    if (!name.empty() && name.back() == ']') return "ends with \"]\"";
    return nullptr;
  }
  // These two count at any position, since read_definitions cuts at every "|" and accepts exactly
  // one ":" per definition.
  if (name.find(':') != std::string_view::npos) return "holds \":\"";
  if (name.find('|') != std::string_view::npos) return "holds \"|\"";
  return nullptr;
}

bool fail_unwritable(const char* kind, std::string_view owner, NameRole role, std::string_view name,
                     const char* reason) {
  const char* what = role == NameRole::Parameter ? "parameter"
                     : role == NameRole::Field   ? "field"
                                                 : "name";
  Ref owner_text = Ref::steal(new_str(owner));
  // Made only once the owner's string exists, so the single null test below covers both.
  Ref name_text = owner_text ? Ref::steal(new_str(name)) : Ref();
  if (!name_text) return false;
  // %R writes the repr, so a line break in a name shows up escaped and the message stays on one
  // line.
  PyErr_Format(PyExc_ValueError, "%s %R: %s %R would not read back: it %s", kind, owner_text.get(),
               what, name_text.get(), reason);
  return false;
}

bool check_written_name(const char* kind, std::string_view owner, NameRole role,
                        std::string_view name) {
  const char* reason = unwritable(name, role);
  return reason == nullptr || fail_unwritable(kind, owner, role, name, reason);
}

}  // namespace quorvil::py
