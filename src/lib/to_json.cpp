// to_json(input): text in the notation to its JSON document as Python objects.

#include "json/export.h"
#include "lib/binder.h"
#include "lib/document.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/text_argument.h"
#include "parser/parser.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"to_json", kParams, 1, 1};
}  // namespace

PyObject* py_to_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    PyObject* input = nullptr;
    if (!bind(kSignature, args, nargs, kwnames, &input)) return nullptr;
    std::string_view text;
    if (!text_argument(input, "input", text)) return nullptr;
    auto parsed = parser::parse(text);
    if (!parsed) return errors::value_error(parsed.error().display());
    const json::Value document = json::to_json(parsed.value());
    Ref result = document_to_python(document);
    if (!result) return errors::pending_as_value_error();
    return result.release();
  });
}

}  // namespace quorvil::py
