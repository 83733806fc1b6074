#pragma once
// Messages in the Python encoding of their structured form: read back for serialize.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

#include "ast/message.h"
#include "core/result.h"
#include "lib/py_ref.h"

namespace quorvil::py {

// Reads exactly one message, its cells views of the strs that hold them;
// `held` keeps those strs alive, and must outlive the message. The error is
// InvalidMessage with the reading error's text, or an error the interpreter
// raised meanwhile written as "TypeName: text".
Result<ast::InputMessage, Error> message_from_python(PyObject* object, Refs& held);

}  // namespace quorvil::py
