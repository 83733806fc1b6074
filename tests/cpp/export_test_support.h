#pragma once
// Helpers for the JSON export tests: documents are compared as their compact
// text, which shows key order, number kinds (1 vs 1.0) and -0.0 exactly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/export.h"
#include "json_codec/writer.h"
#include "parser/parser.h"

namespace quorvil::json::testing {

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
