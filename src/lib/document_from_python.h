#pragma once
// The JSON document as Python objects, read for from_json (to_json writes
// them through py_sink.h).

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <string>

#include "core/result.h"
#include "json_codec/depth_limit.h"
#include "json_codec/tape.h"
#include "lib/py_ref.h"

namespace quorvil::py {

// Containers nest at most this deep in an object given to from_json, as in
// JSON text; deeper nesting, a container holding itself included, is an
// error rather than a walk without end.
inline constexpr int kMaxDocumentDepth = json::kMaxDepth;

// A Python object as a JSON document on a tape (objects in the order their
// entries come, which the import puts into key order, the last of repeated
// keys kept), with about the length of its compact JSON text, which sizes
// the import's budget. The whole object is read, and every error found,
// before anything is imported. The error is InvalidDocument, its text for
// ValueError.
struct PythonDocument {
  json::Tape tape;
  std::size_t text_size = 0;
};
Result<PythonDocument, Error> document_from_python(PyObject* object);

}  // namespace quorvil::py
