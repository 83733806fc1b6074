// JSON text -> import -> parse, with the library's import (a tape read from
// the text, written straight as notation) held against its tree-based oracle
// (tests/oracle): both readers accept the same texts, and both imports fail
// at the same budget or write the same notation. The import fails only past
// its output budget; every record fits its label's schema, and when the
// labels and names keep to the read-back limits (cells have none), the text
// parses back to the same messages, a cell written as a literal to that
// literal, and is its own canonical form. Every label and field name it writes
// reads back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "json/import.h"
#include "json_codec/tape_reader.h"
#include "json_tree/reader.h"
#include "oracle/tree_import.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvil;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  json::Tape tape(text);
  const bool tape_read = json::read_tape(text, tape).ok();
  auto document = json::read(text, json::KeyOrder::Sorted);
  fuzz::check(tape_read == document.ok(), "the tape reader and the tree reader disagree", text);
  if (!document) return 0;
  const std::size_t budget = json::import_budget(size);
  auto streamed = json::import_document(tape, budget);
  const auto imported = json::oracle::from_json(document.value(), budget);
  fuzz::check(streamed.ok() == imported.ok(), "the import and its oracle disagree on the budget", text);
  if (!imported) {
    fuzz::check(streamed.error().text == imported.error(), "the import and its oracle fail differently", text);
    return 0;
  }
  const auto& messages = imported.value();
  std::string written(streamed.value().size(), '\0');
  streamed.value().write(written.data());
  fuzz::check(written == fuzz::join_dsl(messages), "the import and its oracle write different text", text);
  // Names are written so that they read back, whatever the keys hold, but
  // for a line break inside one (which no escape covers).
  auto one_line = [](std::string_view name) { return name.find_first_of("\r\n") == std::string_view::npos; };
  std::size_t width = 0;
  for (const auto& message : messages) {
    if (const auto* result = std::get_if<ast::ResultBlock>(&message)) {
      const bool lines = std::all_of(result->output_schema.begin(), result->output_schema.end(),
                                     [&](const ast::FunctionParam& p) { return one_line(p.name); });
      fuzz::check(!lines || fuzz::ReadBackLimits::outputs_keep(*result), "an output name does not read back", text);
    }
    if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
      width = schema->fields.size();
      const bool lines = one_line(schema->label) &&
                         std::all_of(schema->fields.begin(), schema->fields.end(),
                                     [&](const ast::SchemaField& f) { return one_line(f.name); });
      fuzz::check(!lines || fuzz::ReadBackLimits::names_keep(*schema), "an imported name does not read back", text);
    }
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
    fuzz::check(fuzz::reads_back(messages, parsed.value()), "imported messages parse back to other messages", dsl);
    fuzz::check(fuzz::join_dsl(parsed.value()) == dsl, "imported text is not canonical", dsl);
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
