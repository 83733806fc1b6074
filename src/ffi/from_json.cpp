#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ffi/entry_frame.h"
#include "json/import.h"
#include "json/reader.h"
#include "quorvil.h"
#include "serializer/serializer.h"

namespace {

using quorvil::ast::AgentMessage;

// Close to the length of the text the serializer writes (a little above it),
// so that the output is written into one allocation.
std::size_t text_size_estimate(const std::vector<AgentMessage>& messages) {
  auto records_size = [](const std::vector<quorvil::ast::Record>& records) {
    std::size_t size = 0;
    for (const auto& record : records) {
      size += record.size() + 1;
      for (const auto& cell : record) size += cell.size();
    }
    return size;
  };
  std::size_t size = 0;
  for (const AgentMessage& message : messages) {
    size += 16;
    if (auto* schema = std::get_if<quorvil::ast::SchemaBlock>(&message)) {
      size += schema->label.size();
      for (const auto& field : schema->fields) {
        size +=
            field.name.size() + field.field_type.label.size() + field.field_type.field.size() + 8;
      }
    } else if (auto* data = std::get_if<quorvil::ast::DataBlock>(&message)) {
      size += records_size(data->records);
    } else if (auto* result = std::get_if<quorvil::ast::ResultBlock>(&message)) {
      size += 48 + records_size(result->records);
      for (const auto& param : result->output_schema) {
        size +=
            param.name.size() + param.param_type.label.size() + param.param_type.field.size() + 8;
      }
      if (result->error_message) size += result->error_message->size();
    } else if (auto* call = std::get_if<quorvil::ast::CallBlock>(&message)) {
      size += call->function_name.size();
      for (const auto& [key, value] : call->arguments) size += key.size() + value.size() + 2;
    }
  }
  return size;
}

}  // namespace

extern "C" QUORVIL_API char* quorvil_from_json(const char* json) {
  return quorvil::ffi::run_entry(json, [](std::string_view input) -> std::optional<std::string> {
    std::vector<AgentMessage> messages;
    {
      // The tree is dropped as soon as the messages are built.
      auto document = quorvil::json::read(input, quorvil::json::KeyOrder::Sorted);
      if (!document) return std::nullopt;
      auto imported =
          quorvil::json::from_json(document.value(), quorvil::json::import_budget(input.size()));
      if (!imported) return std::nullopt;
      messages = std::move(imported).value();
    }
    std::string out;
    out.reserve(text_size_estimate(messages));
    for (const AgentMessage& message : messages) {
      quorvil::serializer::append_dsl(out, message);
      out.push_back('\n');
    }
    return out;
  });
}
