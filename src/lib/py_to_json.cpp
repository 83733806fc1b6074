// to_json(input): text in the notation to its JSON document as Python objects,
// written by the export straight into Python objects.

#include <string_view>

#include "json/export_input.h"
#include "json/export_writer.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/parsed_input.h"
#include "lib/py_sink.h"

namespace quorvil::py {

PyObject* py_to_json(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return errors::guarded([&]() -> PyObject* {
    std::string_view text;
    if (!input_text("to_json", args, nargs, kwnames, text)) return nullptr;
    json::exporting::ExportCollector collector(text);
    if (!parse_text_into(text, collector)) return nullptr;
    PythonSink sink;
    json::exporting::write_document(collector.finish(), sink);
    Ref result = sink.take();
    if (!result) return errors::pending_as_value_error();
    return result.release();
  });
}

}  // namespace quorvil::py
