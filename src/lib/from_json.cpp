// from_json(input): a JSON document given as Python objects to the text of
// the messages it imports, each followed by a line feed.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "json/import.h"
#include "lib/binder.h"
#include "lib/document.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/py_ref.h"
#include "lib/text_argument.h"

namespace quorvil::py {

namespace {
constexpr const char* kParams[] = {"input"};
constexpr Signature kSignature{"from_json", kParams, 1, 1};

bool is_ascii(const char* p, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  }
  return true;
}

// The text as a str. Most imported text is ASCII: it is written straight
// into a str of that kind; other text is decoded from there.
PyObject* imported_str(json::ImportedText& imported) {
  const std::size_t size = imported.size();
  Ref ascii = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(size), 127));
  if (!ascii) return nullptr;
  char* data = static_cast<char*>(PyUnicode_DATA(ascii.get()));
  imported.write(data);
  if (is_ascii(data, size)) return ascii.release();
  return new_str({data, size});
}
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
      auto result =
          json::import_document(document.value().tape, json::import_budget(document.value().text_size));
      if (!result) return errors::value_error(result.error());
      imported.emplace(std::move(result).value());
    }
    return imported_str(*imported);
  });
}

}  // namespace quorvil::py
