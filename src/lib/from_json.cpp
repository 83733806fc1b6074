// from_json(input): a JSON document given as Python objects to the text of
// the messages it imports, each followed by a line feed.

#include "json/import.h"
#include "lib/binder.h"
#include "lib/document.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/text_argument.h"
#include "serializer/serializer.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"from_json", kParams, 1, 1};
}  // namespace

PyObject* py_from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    PyObject* input = nullptr;
    if (!bind(kSignature, args, nargs, kwnames, &input)) return nullptr;
    std::vector<ast::AgentMessage> messages;
    {
      // The value tree is dropped as soon as the messages are built.
      auto document = document_from_python(input);
      if (!document) return errors::value_error(document.error());
      auto imported =
          json::from_json(document.value().value, json::import_budget(document.value().text_size));
      if (!imported) return errors::value_error(imported.error());
      messages = std::move(imported).value();
    }
    std::string text;
    for (const ast::AgentMessage& message : messages) {
      serializer::append_dsl(text, message);
      text.push_back('\n');
    }
    return new_str(text);
  });
}

}  // namespace quorvil::py
