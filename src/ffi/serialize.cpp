#include <optional>
#include <string>

#include "ast/structured_read.h"
#include "ffi/entry_frame.h"
#include "json_codec/tape_reader.h"
#include "quorvil.h"
#include "serializer/serializer.h"

extern "C" QUORVIL_API char* quorvil_serialize(const char* message_json) {
  return quorvil::ffi::run_entry(
      message_json, [](std::string_view input) -> std::optional<std::string> {
        // The tape keeps text order with repeats: a repeated field is an
        // error, not a silent last-wins.
        quorvil::json::Tape tape(input);
        if (!quorvil::json::read_tape(input, tape)) return std::nullopt;
        auto message = quorvil::ast::read_message(tape);
        if (!message) return std::nullopt;
        return quorvil::serializer::to_dsl(message.value());
      });
}
