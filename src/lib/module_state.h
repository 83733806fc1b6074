#pragma once
// Everything the module keeps for the life of the process, in one place.
//
// The module refuses sub-interpreters and is initialised once (module.cpp),
// so one instance serves the main interpreter. The objects are never
// released: the interpreter may still hand out what was made from them.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

#include "ast/structured_form.h"

namespace quorvil::py {

struct ModuleState {
  // The interned str of every key and variant name of the structured form,
  // indexed by ast::form::Word. Results share these immutable strings; every
  // dict and list is still new on each call.
  PyObject* words[ast::form::kWordCount] = {};

  // Interned copies of the module functions' parameter names, so that a
  // keyword written in Python source (always interned) matches by pointer;
  // made as the binder first meets each name, keyed by the address of its
  // literal. A full table just means comparing by value.
  struct ParameterName {
    const char* literal;
    PyObject* object;
  };
  ParameterName parameter_names[16] = {};

  // The module object, handed out again by a later initialisation (after it
  // was dropped from sys.modules, for instance).
  PyObject* module = nullptr;
};

extern ModuleState module_state;

// Makes the words; false with the interpreter's error set. Later calls do
// nothing.
bool create_words();

// Borrowed; valid once create_words() has succeeded.
inline PyObject* word(ast::form::Word w) { return module_state.words[static_cast<std::size_t>(w)]; }

}  // namespace quorvil::py
