#pragma once
// Maps a Python annotation to a value type, making a schema for every class
// with annotations that it meets (depth first: a class's schema comes after
// the schemas its fields made). A class's entries written as text are
// evaluated first.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "lib/annotation_scope.h"
#include "lib/limits.h"
#include "lib/py_ref.h"

namespace quorvil::py {

struct TypeContext {
  PyObject* typing;                        // borrowed: imported once per tool call
  const AnnotationTools& annotations;      // for a class's entries written as text
  std::vector<ast::SchemaBlock>& schemas;  // schemas made so far, in order
  std::vector<PyObject*> expanding = {};   // classes being expanded, outermost first
  std::size_t fields = 0;                  // fields of the schemas made or being made
};

// "int", "str", "float" give their kind; every other name gives Any.
ast::DslType type_named(PyObject* name);

// If `annotation` is list[X] (origin identical to builtins.list), replaces it
// with X; one level only. False with an exception set.
bool strip_list(Ref& annotation, PyObject* typing);

// False with an exception set.
bool process_type(PyObject* annotation, TypeContext& context, ast::DslType& out);

}  // namespace quorvil::py
