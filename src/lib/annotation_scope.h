#pragma once
// Annotations written as text: a str (postponed evaluation, a quoted
// annotation) or the ForwardRef typing makes of one (the fields of a typed
// dict or a named tuple under postponed evaluation). tool evaluates them as
// typing.get_type_hints does, so that they name the same types as annotations
// written as objects.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "lib/py_ref.h"

namespace quorvil::py {

// What evaluating takes from annotationlib and typing, looked up once per
// tool call.
struct AnnotationTools {
  Ref forward_ref;      // annotationlib.ForwardRef
  Ref evaluate;         // typing.evaluate_forward_ref
  Ref text_kwnames;     // ("is_argument", "is_class")
  Ref evaluate_kwnames; // ("owner", "globals", "locals", "type_params")
  Ref no_type_params;   // ()

  // False with an exception set.
  bool load(PyObject* typing);
};

// The names in which the annotations of one function (its parameters) or one
// class (its own entries) are evaluated: a function's globals, found through
// __wrapped__; a class's namespace before its module's globals. Each adds the
// owner's type parameters. Made on the first annotation written as text, since
// most owners have none.
class AnnotationScope {
 public:
  AnnotationScope(PyObject* owner, bool is_class, const AnnotationTools& tools)
      : owner_(owner), is_class_(is_class), tools_(tools) {}

  // Replaces a str or ForwardRef annotation with what it evaluates to; any
  // other annotation stays. An error of the evaluation (the NameError of an
  // undefined name) passes through. False with an exception set.
  bool evaluate(Ref& annotation);

 private:
  bool make_namespaces();
  // The globals of a ForwardRef that names its module: that module's, with the
  // owner's type parameters; null without an exception when they are not
  // known, and the evaluation finds them itself.
  bool module_globals(PyObject* module_name, Ref& out);

  PyObject* owner_;  // borrowed: outlives the scope
  bool is_class_;
  const AnnotationTools& tools_;
  Ref globals_;
  Ref locals_;
  Ref type_params_;
};

}  // namespace quorvil::py
