#include <cstddef>
#include <cstring>
#include <string_view>

#include "ast/structured_read.h"
#include "ffi/entry_frame.h"
#include "json_codec/tape_reader.h"
#include "quorvil.h"
#include "serializer/serializer.h"

extern "C" QUORVIL_API char* quorvil_serialize(const char* message_json) {
  // The text is counted, then written straight into the block handed over.
  return quorvil::ffi::run_entry_into_buffer<quorvil::ffi::Utf8Check::Reader>(
      message_json, [](std::string_view) { return std::size_t{0}; },
      [](std::string_view input, quorvil::ffi::ResultBuffer& out) {
        // The tape keeps text order with repeats: a repeated field is an
        // error, not a silent last-wins.
        quorvil::json::Tape tape(input);
        if (!quorvil::json::read_tape(input, tape)) return false;
        auto message = quorvil::ast::read_message(tape);
        if (!message) return false;
        const quorvil::serializer::Plan plan = quorvil::serializer::plan(message.value());
        char* const start = out.room(plan.size);
        char* const end = quorvil::serializer::write(start, message.value(), plan);
        // A cell may hold a NUL ("\u0000"), which a C string cannot carry.
        if (std::memchr(start, '\0', plan.size) != nullptr) return false;
        out.commit(end);
        return true;
      });
}
