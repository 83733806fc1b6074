#pragma once
// What the module takes as a sequence or a mapping: the same test a `match`
// statement uses. Built-in and registered sequence types (list, tuple, range,
// collections.deque, any collections.abc.Sequence) carry the sequence flag,
// mappings (dict, types.MappingProxyType, any collections.abc.Mapping) the
// mapping flag; str, bytes and bytearray carry neither. The test runs no
// Python code and cannot fail.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace quorvil::py {

inline bool is_sequence(PyObject* object) {
  return PyType_HasFeature(Py_TYPE(object), Py_TPFLAGS_SEQUENCE) != 0;
}

inline bool is_mapping(PyObject* object) {
  return PyType_HasFeature(Py_TYPE(object), Py_TPFLAGS_MAPPING) != 0;
}

}  // namespace quorvil::py
