// from_json(input): a JSON document given as Python objects to the text of
// the messages it imports, each followed by a line feed.

#include <optional>
#include <string>

#include "json/import.h"
#include "lib/binder.h"
#include "lib/document_from_python.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"from_json", kParams, 1, 1};
}  // namespace

PyObject* py_from_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    PyObject* input = nullptr;
    if (!bind(kSignature, args, nargs, kwnames, &input)) return nullptr;
    std::optional<json::ImportedText> imported;
    {
      // The whole object is read first: an error anywhere in it is reported
      // before anything is imported. The tape is dropped once the text is
      // imported.
      auto document = document_from_python(input);
      if (!document) return errors::value_error(document.error());
      const std::size_t size = document.value().text_size;
      auto result = json::import_document(document.value().tape, json::import_budget(size),
                                          json::import_hold_limit(size));
      if (!result) return errors::value_error(result.error());
      imported.emplace(std::move(result).value());
    }
    return new_str_written(imported->size(), [&](char* data) { imported->write(data); });
  });
}

}  // namespace quorvil::py
