#include <string_view>

#include "ffi/entry_frame.h"
#include "ffi/result_buffer.h"
#include "json/export_text.h"
#include "quorvil.h"

extern "C" QUORVIL_API char* quorvil_to_json(const char* text) {
  return quorvil::ffi::run_entry_into_buffer(
      // The export makes room for its estimate of the document once it has
      // read the text.
      text, [](std::string_view) { return std::size_t{4096}; },
      [](std::string_view input, quorvil::ffi::ResultBuffer& out) {
        // The JSON text escapes every control character, so it holds no NUL.
        return quorvil::json::notation_to_json_text(input, out).ok();
      });
}
