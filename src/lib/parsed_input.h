#pragma once
// The shared front of parse and to_json: bind the one `input` argument, read
// it as text and parse it (into messages, or into a sink).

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

// The text of `function(input)`, or false with the exception set: the
// binder's TypeError, the text argument's TypeError or UnicodeEncodeError.
// The view lives as long as the argument.
inline bool input_text(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                       std::string_view& text) {
  static constexpr const char* kParams[] = {"input"};
  const Signature signature{function, kParams, 1, 1};
  PyObject* input = nullptr;
  if (!bind(signature, args, nargs, kwnames, &input)) return false;
  return text_argument(input, "input", text);
}

// Parses the text into `sink`; false with ValueError holding the parse
// error's text.
inline bool parse_text_into(std::string_view text, parser::BlockSink& sink) {
  if (auto parsed = parser::parse_into(text, sink); !parsed) {
    errors::value_error(parsed.error());
    return false;
  }
  return true;
}

// The messages of `function(input)`, or nullopt with the exception set: the
// errors of input_text, or ValueError with the parse error's text.
inline std::optional<parser::Messages> parsed_input(const char* function, PyObject* const* args,
                                                    Py_ssize_t nargs, PyObject* kwnames) {
  std::string_view text;
  if (!input_text(function, args, nargs, kwnames, text)) return std::nullopt;
  auto parsed = parser::parse(text);
  if (!parsed) {
    errors::value_error(parsed.error());
    return std::nullopt;
  }
  return std::move(parsed).value();
}

}  // namespace quorvil::py
