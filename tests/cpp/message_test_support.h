#pragma once
// Builders for messages and a readable print of them (their structured JSON
// form), so that a failed comparison shows both sides.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ast/message.h"
#include "ast/structured_json.h"

namespace quorvil::ast {

inline void PrintTo(const AgentMessage& m, std::ostream* os) {
  std::string out;
  append_messages_json(out, {m});
  *os << out;
}

}  // namespace quorvil::ast

namespace quorvil::testing {

using namespace quorvil::ast;

inline const DslType kInt = DslType::of(TypeKind::Int);
inline const DslType kStr = DslType::of(TypeKind::Str);
inline const DslType kFloat = DslType::of(TypeKind::Float);
inline const DslType kAny = DslType::of(TypeKind::Any);

inline DslType ref(std::string label, std::string field) {
  return DslType::reference(std::move(label), std::move(field));
}

inline FunctionParam param(std::string name, DslType type, bool required = false) {
  return FunctionParam{std::move(name), std::move(type), required};
}

inline AgentMessage schema(std::string label, std::vector<SchemaField> fields) {
  return SchemaBlock{0, std::move(label), std::move(fields)};
}

inline AgentMessage data(std::optional<std::string> label, std::vector<Record> records) {
  return DataBlock{std::move(label), std::move(records)};
}

}  // namespace quorvil::testing
