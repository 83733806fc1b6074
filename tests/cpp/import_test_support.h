#pragma once
// Runs the JSON import on JSON text and shows the outcome as text in the
// notation, each message followed by a line feed (what the C face returns),
// so that expectations read like the output a caller sees. Every run also
// runs the tree-based oracle (tests/oracle) and requires the same text.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/import.h"
#include "json_codec/tape_reader.h"
#include "json_tree/reader.h"
#include "oracle/tree_import.h"
#include "oracle/tree_import_nested.h"
#include "oracle/tree_import_registry.h"
#include "parser/parser.h"
#include "serializer/serializer.h"

namespace quorvil::testing {

inline std::string messages_text(const std::vector<ast::AgentMessage>& messages) {
  std::string out;
  for (const auto& message : messages) {
    serializer::append_dsl(out, message);
    out.push_back('\n');
  }
  return out;
}

inline json::Value read_document(std::string_view text) {
  auto document = json::read(text, json::KeyOrder::Sorted);
  EXPECT_TRUE(document.ok()) << "test document does not read: " << text;
  return document ? std::move(document).value() : json::Value();
}

// The oracle's messages, without an output budget; every test document imports.
inline std::vector<ast::AgentMessage> import_messages(const json::Value& document) {
  auto messages = json::oracle::from_json(document, json::oracle::ImportRegistry::kUnbounded);
  EXPECT_TRUE(messages.ok()) << (messages ? "" : messages.error());
  return messages ? std::move(messages).value() : std::vector<ast::AgentMessage>{};
}

// The library's import of JSON text: the text, the error, or nullopt when
// the JSON does not read.
struct StreamedImport {
  bool read = false;
  std::optional<std::string> text;
  std::string error;
};

inline StreamedImport streamed_import(std::string_view json_text, std::size_t budget,
                                      std::size_t hold_limit = static_cast<std::size_t>(-1)) {
  StreamedImport out;
  json::Tape tape(json_text);
  out.read = json::read_tape(json_text, tape).ok();
  if (!out.read) return out;
  auto imported = json::import_document(tape, budget, hold_limit);
  if (!imported) {
    out.error = imported.error().text;
    return out;
  }
  std::string text(imported.value().size(), '\0');
  char* end = imported.value().write(text.data());
  EXPECT_EQ(end, text.data() + text.size()) << "the text's size and its writing disagree";
  out.text = std::move(text);
  return out;
}

// The oracle's outcome for the same JSON text, in the same terms.
inline StreamedImport oracle_import(std::string_view json_text, std::size_t budget) {
  StreamedImport out;
  auto document = json::read(json_text, json::KeyOrder::Sorted);
  out.read = document.ok();
  if (!out.read) return out;
  auto messages = json::oracle::from_json(document.value(), budget);
  if (!messages) {
    out.error = messages.error();
    return out;
  }
  out.text = messages_text(messages.value());
  return out;
}

// Both imports agree on whether the text reads, on the text they write, and
// on the error.
inline void expect_same_as_oracle(std::string_view json_text, std::size_t budget) {
  const StreamedImport streamed = streamed_import(json_text, budget);
  const StreamedImport oracle = oracle_import(json_text, budget);
  ASSERT_EQ(streamed.read, oracle.read) << json_text.substr(0, 200);
  EXPECT_EQ(streamed.text, oracle.text) << json_text.substr(0, 200);
  EXPECT_EQ(streamed.error, oracle.error) << json_text.substr(0, 200);
}

// The library's import of JSON text without an output budget, checked
// against the oracle.
inline std::string import_text(std::string_view json_text) {
  const StreamedImport streamed = streamed_import(json_text, json::oracle::ImportRegistry::kUnbounded);
  EXPECT_TRUE(streamed.read) << "test document does not read: " << json_text;
  EXPECT_TRUE(streamed.text.has_value()) << streamed.error;
  const std::string oracle = messages_text(import_messages(read_document(json_text)));
  EXPECT_EQ(streamed.text.value_or(""), oracle) << "the import and its oracle differ";
  return streamed.text.value_or("");
}

// A document and the text its import gives.
struct ImportCase {
  const char* name;
  const char* json;
  const char* text;
};

// Every case imports to its text; with `parse_back`, that text also parses
// back to itself.
inline void expect_imports(std::span<const ImportCase> cases, bool parse_back) {
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = import_text(c.json);
    EXPECT_EQ(text, c.text);
    if (!parse_back) continue;
    auto parsed = parser::parse(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().text;
    EXPECT_EQ(messages_text(parsed.value()), text);
  }
}

// One extractor call of the oracle on a fresh registry, then the registry's
// emission.
inline std::string extract_text(std::string_view label, std::string_view object_text,
                                const json::oracle::ParentLink* parent = nullptr) {
  json::Value object = read_document(object_text);
  json::oracle::ImportRegistry registry;
  json::oracle::extract_nested_data(label, object.as_object(), registry, parent);
  std::vector<ast::AgentMessage> messages;
  registry.emit(messages);
  return messages_text(messages);
}

}  // namespace quorvil::testing
