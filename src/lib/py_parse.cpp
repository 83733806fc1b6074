// parse(input): text in the notation to its messages as Python objects.

#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/messages_to_python.h"
#include "lib/parsed_input.h"

namespace quorvil::py {

PyObject* py_parse(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    const auto parsed = parsed_input("parse", args, nargs, kwnames);
    if (!parsed) return nullptr;
    Ref messages = messages_to_python(*parsed);
    if (!messages) return errors::pending_as_value_error();
    return messages.release();
  });
}

}  // namespace quorvil::py
