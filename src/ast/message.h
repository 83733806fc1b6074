#pragma once
// The message model: plain values that own their strings and lists. Every part
// of the library passes these around; callers only ever see their structured form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvil::ast {

enum class TypeKind : std::uint8_t { Int, Str, Float, Any, Reference };

// The value type of a field or parameter. `label` and `field` are used only by
// Reference; they stay empty for the other kinds.
struct DslType {
  TypeKind kind = TypeKind::Str;
  std::string label;
  std::string field;

  static DslType of(TypeKind k) { return DslType{k, {}, {}}; }
  static DslType reference(std::string label, std::string field) {
    return DslType{TypeKind::Reference, std::move(label), std::move(field)};
  }
  bool operator==(const DslType&) const = default;
};

struct SchemaField {
  std::string name;
  DslType field_type;
  bool operator==(const SchemaField&) const = default;
};

struct SchemaBlock {
  std::int32_t id = 0;
  std::string label;
  std::vector<SchemaField> fields;
  bool operator==(const SchemaBlock&) const = default;
};

// One row: untyped cell strings, cell i belonging to field i of its schema.
using Record = std::vector<std::string>;

struct DataBlock {
  std::optional<std::string> schema_label;
  std::vector<Record> records;
  bool operator==(const DataBlock&) const = default;
};

struct FunctionParam {
  std::string name;
  DslType param_type;
  bool required = false;
  bool operator==(const FunctionParam&) const = default;
};

struct FunctionDef {
  std::string name;
  std::string description;
  std::vector<FunctionParam> inputs;
  std::vector<FunctionParam> outputs;
  bool operator==(const FunctionDef&) const = default;
};

struct FunctionsBlock {
  std::vector<FunctionDef> functions;
  bool operator==(const FunctionsBlock&) const = default;
};

using Argument = std::pair<std::string, std::string>;

struct CallBlock {
  std::string function_name;
  std::vector<Argument> arguments;
  bool operator==(const CallBlock&) const = default;
};

enum class ResultStatus : std::uint8_t { Success, Error };

// A status an application gives as text: "ERROR" in any ASCII letter case
// marks a failure, any other text a success.
constexpr ResultStatus status_from_text(std::string_view text) {
  constexpr std::string_view kError = "ERROR";
  if (text.size() != kError.size()) return ResultStatus::Success;
  for (std::size_t i = 0; i < kError.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kError[i]) return ResultStatus::Success;
  }
  return ResultStatus::Error;
}

struct ResultBlock {
  std::vector<FunctionParam> output_schema;
  std::vector<Record> records;
  ResultStatus status = ResultStatus::Success;
  std::optional<std::string> error_message;
  bool operator==(const ResultBlock&) const = default;
};

// Alternative order is the variant order of the structured form:
// Schema, Data, Functions, Call, Result.
using AgentMessage = std::variant<SchemaBlock, DataBlock, FunctionsBlock, CallBlock, ResultBlock>;

enum class MessageKind : std::uint8_t { Schema, Data, Functions, Call, Result };

inline MessageKind kind_of(const AgentMessage& m) { return static_cast<MessageKind>(m.index()); }

}  // namespace quorvil::ast
