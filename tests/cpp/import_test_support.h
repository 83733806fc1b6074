#pragma once
// Runs the JSON import on JSON text and shows the outcome as text in the
// notation, each message followed by a line feed (what the C face returns),
// so that expectations read like the output a caller sees.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "json/import.h"
#include "json/import_nested.h"
#include "json/import_registry.h"
#include "json/reader.h"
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

// The import without an output budget; every test document imports.
inline std::vector<ast::AgentMessage> import_messages(const json::Value& document) {
  auto messages = json::from_json(document, json::ImportRegistry::kUnbounded);
  EXPECT_TRUE(messages.ok()) << (messages ? "" : messages.error());
  return messages ? std::move(messages).value() : std::vector<ast::AgentMessage>{};
}

inline std::string import_text(std::string_view json_text) {
  return messages_text(import_messages(read_document(json_text)));
}

// One extractor call on a fresh registry, then the registry's emission.
inline std::string extract_text(std::string_view label, std::string_view object_text,
                                const json::ParentLink* parent = nullptr) {
  json::Value object = read_document(object_text);
  json::ImportRegistry registry;
  json::extract_nested_data(label, object.as_object(), registry, parent);
  std::vector<ast::AgentMessage> messages;
  registry.emit(messages);
  return messages_text(messages);
}

}  // namespace quorvil::testing
