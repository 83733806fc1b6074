#pragma once
// Helpers for the JSON export tests: documents are compared as their compact
// text, which shows key order, number kinds (1 vs 1.0) and -0.0 exactly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/export_cells.h"
#include "json_tree/export_tree.h"
#include "json_tree/writer.h"
#include "parser/parser.h"

namespace quorvil::json::testing {

// The readings as values, as the tree sink makes them.
std::optional<Value> read_integer(std::string_view cell) {
  CellValue reading;
  if (!integer_reading(cell, reading)) return std::nullopt;
  return to_value(reading);
}

std::optional<Value> read_float(std::string_view cell) {
  CellValue reading;
  if (!float_reading(cell, reading)) return std::nullopt;
  return to_value(reading);
}

Value parse_value_string(std::string_view text) {
  CellValue reading;
  json::parse_value_string(text, reading);
  return to_value(reading);
}

Value convert_cell(ast::TypeKind kind, std::string_view cell) {
  CellValue reading;
  cell_reading(kind, cell, reading);
  return to_value(reading);
}

inline std::vector<ast::AgentMessage> parse_or_fail(std::string_view text) {
  auto parsed = parser::parse(text);
  EXPECT_TRUE(parsed.ok()) << "does not parse:\n" << text;
  if (!parsed) return {};
  return std::move(parsed).value();
}

// The document of a text in the notation, as compact JSON text.
inline std::string document_of(std::string_view text) { return to_text(to_json(parse_or_fail(text))); }

inline std::string document_of(const std::vector<ast::AgentMessage>& messages) {
  return to_text(to_json(messages));
}

// A schema message from its label and definition line, e.g. ("T", "a:int|b:str").
inline ast::AgentMessage schema_message(std::string_view label, std::string_view definition) {
  std::string text = "[SCHEMA:" + std::string(label) + "]\n" + std::string(definition) + "\n";
  auto messages = parse_or_fail(text);
  if (messages.size() != 1) return ast::SchemaBlock{};
  return messages.front();
}

// A data message built by hand, for shapes the parser never makes (records
// that do not fit their schema, records without cells, labels without schema).
inline ast::AgentMessage data_message(std::optional<std::string> label, std::vector<ast::Record> records) {
  return ast::DataBlock{std::move(label), std::move(records)};
}

}  // namespace quorvil::json::testing
