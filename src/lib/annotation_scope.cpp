// Evaluation of annotations written as text, step for step as
// typing.get_type_hints takes them: the same namespaces, the same type
// parameters, the same ForwardRef and evaluate_forward_ref calls. Errors raised
// by Python code pass through unchanged.

#include "lib/annotation_scope.h"

namespace quorvil::py {

namespace {

Ref attribute(PyObject* owner, const char* name) {
  return Ref::steal(PyObject_GetAttrString(owner, name));
}

// A missing attribute leaves `out` null, with no exception.
bool optional_attribute(PyObject* owner, const char* name, Ref& out) {
  PyObject* found = nullptr;
  if (PyObject_GetOptionalAttrString(owner, name, &found) < 0) return false;
  out = Ref::steal(found);
  return true;
}

Ref new_dict_of(PyObject* mapping) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict || (mapping != nullptr && PyDict_Update(dict.get(), mapping) < 0)) return {};
  return dict;
}

// getattr(sys.modules.get(name), "__dict__"): null without an exception when
// there is no such module or it has no __dict__.
bool module_dict(PyObject* name, Ref& out) {
  PyObject* module = nullptr;
  if (PyMapping_GetOptionalItem(PyImport_GetModuleDict(), name, &module) < 0) return false;
  Ref held = Ref::steal(module);
  if (!held || held.get() == Py_None) return true;
  return optional_attribute(held.get(), "__dict__", out);
}

// Sets each type parameter in `globals` under its name, unless `keep_own` and
// `globals` has the name already, and then removes the name from `locals`
// when given.
bool add_type_params(PyObject* type_params, PyObject* globals, PyObject* locals, bool keep_own) {
  Ref iterator = Ref::steal(PyObject_GetIter(type_params));
  if (!iterator) return false;
  while (Ref param = Ref::steal(PyIter_Next(iterator.get()))) {
    Ref name = attribute(param.get(), "__name__");
    if (!name) return false;
    const int own = keep_own ? PyDict_Contains(globals, name.get()) : 0;
    if (own < 0) return false;
    if (own == 1) continue;
    if (PyDict_SetItem(globals, name.get(), param.get()) < 0 ||
        (locals != nullptr && PyDict_Pop(locals, name.get(), nullptr) < 0)) {
      return false;
    }
  }
  return !PyErr_Occurred();
}

}  // namespace

bool AnnotationTools::load(PyObject* typing) {
  Ref annotationlib = Ref::steal(PyImport_ImportModule("annotationlib"));
  if (!annotationlib) return false;
  forward_ref = attribute(annotationlib.get(), "ForwardRef");
  if (!forward_ref) return false;
  evaluate = attribute(typing, "evaluate_forward_ref");
  if (!evaluate) return false;
  text_kwnames = Ref::steal(Py_BuildValue("(ss)", "is_argument", "is_class"));
  evaluate_kwnames = Ref::steal(Py_BuildValue("(ssss)", "owner", "globals", "locals", "type_params"));
  no_type_params = Ref::steal(PyTuple_New(0));
  return text_kwnames && evaluate_kwnames && no_type_params;
}

bool AnnotationScope::make_namespaces() {
  if (is_class_) {
    // The module's globals (empty when the module is not loaded) and a copy
    // of the class's namespace; the namespace is searched first.
    Ref module_name;
    Ref globals;
    if (!optional_attribute(owner_, "__module__", module_name)) return false;
    if (module_name && !module_dict(module_name.get(), globals)) return false;
    if (!globals && !(globals = new_dict_of(nullptr))) return false;
    Ref namespace_;
    if (!optional_attribute(owner_, "__dict__", namespace_)) return false;
    Ref copy = new_dict_of(namespace_.get());
    if (!copy) return false;
    globals_ = std::move(copy);
    locals_ = std::move(globals);
  } else {
    // The globals of the function that __wrapped__ leads to, as locals too.
    Ref inspect = Ref::steal(PyImport_ImportModule("inspect"));
    if (!inspect) return false;
    Ref unwrap = attribute(inspect.get(), "unwrap");
    if (!unwrap) return false;
    Ref unwrapped = Ref::steal(PyObject_CallOneArg(unwrap.get(), owner_));
    if (!unwrapped || !optional_attribute(unwrapped.get(), "__globals__", globals_)) return false;
    if (!globals_ && !(globals_ = new_dict_of(nullptr))) return false;
    locals_ = Ref::borrow(globals_.get());
  }

  // Type parameters shadow the module's names; a class's own attribute of the
  // same name shadows its type parameter.
  if (!optional_attribute(owner_, "__type_params__", type_params_)) return false;
  if (!type_params_) return true;
  const Py_ssize_t count = PyObject_Size(type_params_.get());
  if (count < 0) return false;
  if (count == 0) return true;
  Ref globals = new_dict_of(globals_.get());
  Ref locals = globals ? new_dict_of(locals_.get()) : Ref();
  if (!locals || !add_type_params(type_params_.get(), globals.get(), locals.get(), is_class_)) {
    return false;
  }
  globals_ = std::move(globals);
  locals_ = std::move(locals);
  return true;
}

bool AnnotationScope::module_globals(PyObject* module_name, Ref& out) {
  out = Ref();
  const Py_ssize_t count = type_params_ ? PyObject_Size(type_params_.get()) : 0;
  if (count <= 0) return count == 0;
  Ref globals;
  if (!module_dict(module_name, globals)) return false;
  if (!globals) return true;
  Ref copy = new_dict_of(globals.get());
  if (!copy || !add_type_params(type_params_.get(), copy.get(), nullptr, false)) return false;
  out = std::move(copy);
  return true;
}

bool AnnotationScope::evaluate(Ref& annotation) {
  PyObject* value = annotation.get();
  const bool text = PyUnicode_Check(value);
  if (!text) {
    const int reference = PyObject_IsInstance(value, tools_.forward_ref.get());
    if (reference <= 0) return reference == 0;
  }
  if (!globals_ && !make_namespaces()) return false;

  Ref reference;
  Ref globals = Ref::borrow(globals_.get());
  if (text) {
    PyObject* args[] = {value, is_class_ ? Py_False : Py_True, is_class_ ? Py_True : Py_False};
    reference = Ref::steal(
        PyObject_Vectorcall(tools_.forward_ref.get(), args, 1, tools_.text_kwnames.get()));
    if (!reference) return false;
  } else {
    // A ForwardRef that names its module is evaluated in that module's
    // globals, which evaluate_forward_ref finds itself from a None.
    reference = Ref::borrow(value);
    Ref module;
    if (!optional_attribute(value, "__forward_module__", module)) return false;
    if (module && module.get() != Py_None && !module_globals(module.get(), globals)) return false;
  }
  PyObject* args[] = {reference.get(), owner_, globals ? globals.get() : Py_None, locals_.get(),
                      tools_.no_type_params.get()};
  Ref evaluated = Ref::steal(
      PyObject_Vectorcall(tools_.evaluate.get(), args, 1, tools_.evaluate_kwnames.get()));
  if (!evaluated) return false;
  annotation = std::move(evaluated);
  return true;
}

}  // namespace quorvil::py
