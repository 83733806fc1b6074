// serialize(input): one message, as Python objects, to text in the notation.

#include "lib/binder.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/messages_from_python.h"
#include "lib/py_utf8.h"
#include "serializer/serializer.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"serialize", kParams, 1, 1};
}  // namespace

PyObject* py_serialize(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    PyObject* input = nullptr;
    if (!bind(kSignature, args, nargs, kwnames, &input)) return nullptr;
    Refs held;  // the strs the message's cells point into
    auto message = message_from_python(input, held);
    if (!message) return errors::value_error(message.error());
    const serializer::Plan plan = serializer::plan(message.value());
    return new_str_written(plan.size, [&](char* out) { serializer::write(out, message.value(), plan); });
  });
}

}  // namespace quorvil::py
