// JSON text -> read -> from_json -> serialize -> parse. The import fails only
// past its output budget; every record fits its label's schema, and when the
// messages keep to the read-back limits, their text must parse back to the
// same messages.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "json/import.h"
#include "json/reader.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvil;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = json::read(text, json::KeyOrder::Sorted);
  if (!document) return 0;
  const auto imported = json::from_json(document.value(), json::import_budget(size));
  if (!imported) return 0;
  const auto& messages = imported.value();
  std::size_t width = 0;
  for (const auto& message : messages) {
    if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) width = schema->fields.size();
    if (const auto* data = std::get_if<ast::DataBlock>(&message)) {
      for (const auto& record : data->records) {
        fuzz::check(record.size() == width, "an imported record does not fit its schema", "");
      }
    }
  }
  const std::string dsl = fuzz::join_dsl(messages);

  auto parsed = parser::parse(dsl);
  if (fuzz::keeps_read_back_limits(messages)) {
    fuzz::check(parsed.ok(), "imported messages within the limits do not parse back", dsl);
    fuzz::check(parsed.value() == messages, "imported messages parse back to other messages", dsl);
    return 0;
  }
  // Beyond the limits cells split and lines move; once what the text reads
  // as keeps the limits, that is a fixed point.
  if (parsed && fuzz::keeps_read_back_limits(parsed.value())) {
    const std::string canonical = fuzz::join_dsl(parsed.value());
    auto again = parser::parse(canonical);
    fuzz::check(again.ok() && again.value() == parsed.value(), "second round is not a fixed point", canonical);
  }
  return 0;
}
