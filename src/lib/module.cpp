// The module object: made once, in the main interpreter only.
//
// Single-phase initialisation with no per-module state. The object is kept
// for the life of the process (lib/module_state.h), so that a later
// initialisation (after the module was dropped from sys.modules, for
// instance) returns that same object. Any other interpreter is refused: the
// functions rely on the str objects made here.

#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/module_state.h"
#include "lib/py_ref.h"

namespace quorvil::py {

namespace {

// Each docstring is only the text signature, in the form the interpreter
// splits off: so __text_signature__ is "(input)" and __doc__ is None.
PyMethodDef functions[] = {
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_parse)),
     METH_FASTCALL | METH_KEYWORDS, "parse(input)\n--\n\n"},
    {"serialize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_serialize)),
     METH_FASTCALL | METH_KEYWORDS, "serialize(input)\n--\n\n"},
    {"to_json", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_to_json)),
     METH_FASTCALL | METH_KEYWORDS, "to_json(input)\n--\n\n"},
    {"from_json", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_from_json)),
     METH_FASTCALL | METH_KEYWORDS, "from_json(input)\n--\n\n"},
    {"tool", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_tool)),
     METH_FASTCALL | METH_KEYWORDS, "tool(func)\n--\n\n"},
    {"serialize_result",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_serialize_result)),
     METH_FASTCALL | METH_KEYWORDS, "serialize_result(func, value, status=None, error=None)\n--\n\n"},
};

PyModuleDef definition = {
    PyModuleDef_HEAD_INIT,
    "quorvil",
    "",  // an empty documentation, not None
    0,   // no per-module state; initialising again is allowed
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Sets the attribute and appends the name to __all__ (made when missing).
bool add_function(PyObject* module, PyObject* module_name, PyMethodDef& def) {
  Ref function = Ref::steal(PyCFunction_NewEx(&def, module, module_name));
  if (!function) return false;
  if (PyModule_AddObjectRef(module, def.ml_name, function.get()) < 0) return false;
  PyObject* dict = PyModule_GetDict(module);  // borrowed, never null for a module
  PyObject* found = nullptr;
  if (PyDict_GetItemStringRef(dict, "__all__", &found) < 0) return false;
  Ref all = Ref::steal(found);
  if (!all) {
    all = Ref::steal(PyList_New(0));
    if (!all || PyDict_SetItemString(dict, "__all__", all.get()) < 0) return false;
  }
  Ref name = Ref::steal(PyUnicode_FromString(def.ml_name));
  return name && PyList_Append(all.get(), name.get()) == 0;
}

Ref create() {
  if (!create_words()) return {};
  Ref module = Ref::steal(PyModule_Create(&definition));
  if (!module) return {};
  Ref module_name = Ref::steal(PyModule_GetNameObject(module.get()));
  if (!module_name) return {};
  for (PyMethodDef& def : functions) {
    if (!add_function(module.get(), module_name.get(), def)) return {};
  }
  // Set directly rather than through add_function: __all__ keeps the six
  // functions only.
  if (PyModule_AddStringConstant(module.get(), "__version__", QUORVIL_VERSION) < 0) return {};
  return module;
}

}  // namespace

}  // namespace quorvil::py

PyMODINIT_FUNC PyInit_quorvil(void) {
  using namespace quorvil::py;
  return errors::guarded([]() -> PyObject* {
    if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
      PyErr_SetString(PyExc_ImportError, "module quorvil does not support loading in subinterpreters");
      return nullptr;
    }
    if (module_state.module != nullptr) return Py_NewRef(module_state.module);
    Ref module = create();
    if (!module) return nullptr;
    module_state.module = Py_NewRef(module.get());
    return module.release();
  });
}
