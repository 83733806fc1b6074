#pragma once
// The shared front of parse and to_json: bind the one `input` argument, read
// it as text and parse it.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <optional>
#include <string_view>
#include <utility>

#include "lib/binder.h"
#include "lib/errors.h"
#include "lib/text_argument.h"
#include "parser/parser.h"

namespace quorvil::py {

// The messages of `function(input)`, or nullopt with the exception set: the
// binder's TypeError, the text argument's TypeError or UnicodeEncodeError,
// or ValueError with the parse error's text.
inline std::optional<parser::Messages> parsed_input(const char* function, PyObject* const* args,
                                                    Py_ssize_t nargs, PyObject* kwnames) {
  static constexpr const char* kParams[] = {"input"};
  const Signature signature{function, kParams, 1, 1};
  PyObject* input = nullptr;
  if (!bind(signature, args, nargs, kwnames, &input)) return std::nullopt;
  std::string_view text;
  if (!text_argument(input, "input", text)) return std::nullopt;
  auto parsed = parser::parse(text);
  if (!parsed) {
    errors::value_error(parsed.error().display());
    return std::nullopt;
  }
  return std::move(parsed).value();
}

}  // namespace quorvil::py
