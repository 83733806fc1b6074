#pragma once
// Messages in the Python encoding of their structured form: written for
// parse, read back for serialize.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>
#include <vector>

#include "ast/message.h"
#include "core/result.h"
#include "lib/py_ref.h"

namespace quorvil::py {

// A list holding one single-key dict per message; records are dicts keyed in
// declared field order, argument pairs and Reference payloads tuples. Null
// with the interpreter's error set when an object cannot be made.
Ref messages_to_python(const std::vector<ast::AgentMessage>& messages);

// Reads exactly one message. The error is the reading error's text, or an
// error the interpreter raised meanwhile written as "TypeName: text".
Result<ast::AgentMessage, std::string> message_from_python(PyObject* object);

}  // namespace quorvil::py
