// parse(input): text in the notation to its messages as Python objects.

#include "lib/binder.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/messages.h"
#include "lib/text_argument.h"
#include "parser/parser.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"parse", kParams, 1, 1};
}  // namespace

PyObject* py_parse(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    PyObject* input = nullptr;
    if (!bind(kSignature, args, nargs, kwnames, &input)) return nullptr;
    std::string_view text;
    // The view lives only as long as input, which the caller's args keep alive during the call.
    if (!text_argument(input, "input", text)) return nullptr;
    auto parsed = parser::parse(text);
    // A parse error returns here, before any list or dict is made.
    if (!parsed) return errors::value_error(parsed.error().display());
    Ref messages = messages_to_python(parsed.value());
    if (!messages) return errors::pending_as_value_error();
    // Hands the owned reference to the caller; returning get() instead would let the Ref's
    // destructor release the list first.
    return messages.release();
  });
}

}  // namespace quorvil::py
