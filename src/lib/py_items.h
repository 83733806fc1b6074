#pragma once
// Walking the items of a sequence or set and the entries of a mapping.
//
// `each` receives borrowed pointers that stay valid for its call: every item
// is held by an owned reference (or by a tuple that is), so Python code run
// meanwhile (a __bool__, a __getitem__) cannot free it, even by mutating the
// container. A false return means either `each` refused (no exception
// pending) or the interpreter raised while the container was read (its
// exception pending); callers tell them apart with PyErr_Occurred().

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "lib/py_ref.h"

namespace quorvil::py {

// Items of a list, a tuple, any other sequence (its length taken first, then
// each index read), or a set or frozenset (in iteration order).
template <typename Each>
bool for_each_item(PyObject* container, Each&& each) {
  if (PyList_CheckExact(container)) {
    // The size is read again on every step: `each` may shrink the list.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
      Ref item = Ref::borrow(PyList_GET_ITEM(container, i));
      if (!each(item.get())) return false;
    }
    return true;
  }
  if (PyTuple_CheckExact(container)) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(container); ++i) {
      if (!each(PyTuple_GET_ITEM(container, i))) return false;
    }
    return true;
  }
  if (PyAnySet_Check(container)) {
    Ref iterator = Ref::steal(PyObject_GetIter(container));
    if (!iterator) return false;
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
      if (!each(item.get())) return false;
    }
    return PyErr_Occurred() == nullptr;
  }
  const Py_ssize_t size = PyObject_Size(container);
  if (size < 0) return false;
  for (Py_ssize_t i = 0; i < size; ++i) {
    Ref item = Ref::steal(PySequence_GetItem(container, i));
    if (!item || !each(item.get())) return false;
  }
  return true;
}

// Entries of a mapping: a dict directly, any other mapping (dict subclasses
// included, so that their overrides are honoured) through its length, its
// keys() and item access.
template <typename Each>
bool for_each_entry(PyObject* mapping, Each&& each) {
  if (PyDict_CheckExact(mapping)) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(mapping, &position, &key, &value)) {
      Ref held_key = Ref::borrow(key);
      Ref held_value = Ref::borrow(value);
      if (!each(held_key.get(), held_value.get())) return false;
    }
    return true;
  }
  if (PyObject_Size(mapping) < 0) return false;
  Ref keys = Ref::steal(PyMapping_Keys(mapping));
  if (!keys) return false;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys.get()); ++i) {
    // keys() may hand back a list the mapping keeps and changes: hold the key.
    Ref key = Ref::borrow(PyList_GET_ITEM(keys.get(), i));
    Ref value = Ref::steal(PyObject_GetItem(mapping, key.get()));
    if (!value || !each(key.get(), value.get())) return false;
  }
  return true;
}

}  // namespace quorvil::py
