#pragma once
// Messages in the Python encoding of their structured form: written for parse.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <vector>

#include "ast/message.h"
#include "lib/py_ref.h"

namespace quorvil::py {

// A list holding one single-key dict per message; records are dicts keyed in
// declared field order, argument pairs and Reference payloads tuples. Null
// with the interpreter's error set when an object cannot be made.
Ref messages_to_python(const std::vector<ast::AgentMessage>& messages);

}  // namespace quorvil::py
