#include "lib/module_state.h"

namespace quorvil::py {

ModuleState module_state;

bool create_words() {
  constexpr std::size_t kCount = ast::form::kWordCount;
  if (module_state.words[0] != nullptr) return true;
  PyObject* made[kCount] = {};
  for (std::size_t i = 0; i < kCount; ++i) {
    // Every text is a literal of the word table, so it ends in a NUL.
    made[i] = PyUnicode_InternFromString(ast::form::text(static_cast<ast::form::Word>(i)).data());
    if (made[i] == nullptr) {
      for (std::size_t j = 0; j < i; ++j) Py_DECREF(made[j]);
      return false;
    }
  }
  for (std::size_t i = 0; i < kCount; ++i) module_state.words[i] = made[i];
  return true;
}

}  // namespace quorvil::py
