#include <cstring>
#include <optional>
#include <string_view>

#include "ffi/entry_frame.h"
#include "json/import.h"
#include "json_codec/tape_reader.h"
#include "quorvil.h"

extern "C" QUORVIL_API char* quorvil_from_json(const char* json) {
  return quorvil::ffi::run_entry_into_buffer<quorvil::ffi::Utf8Check::Reader>(
      json, [](std::string_view) { return std::size_t{0}; },
      [](std::string_view input, quorvil::ffi::ResultBuffer& out) {
        std::optional<quorvil::json::ImportedText> imported;
        {
          // The tape is dropped as soon as the text is imported.
          quorvil::json::Tape tape(input);
          if (!quorvil::json::read_tape(input, tape)) return false;
          auto result = quorvil::json::import_document(tape, quorvil::json::import_budget(input.size()),
                                                       quorvil::json::import_hold_limit(input.size()));
          if (!result) return false;
          imported.emplace(std::move(result).value());
        }
        const std::size_t size = imported->size();
        char* start = out.room(size);
        char* end = imported->write(start);
        // A C string cannot carry a NUL ("\u0000" in a string of the document).
        if (std::memchr(start, '\0', size) != nullptr) return false;
        out.commit(end);
        return true;
      });
}
