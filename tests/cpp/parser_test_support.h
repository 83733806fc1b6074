#pragma once
// Builders for expected messages and a readable print of messages, so that a
// failed comparison shows what was parsed.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ast/message.h"
#include "parser/parser.h"

namespace quorvil::ast {

inline void PrintTo(const DslType& t, std::ostream* os) {
  static const char* const kNames[] = {"int", "str", "float", "any"};
  if (t.kind == TypeKind::Reference) {
    *os << '@' << t.label << '.' << t.field;
  } else {
    *os << kNames[static_cast<int>(t.kind)];
  }
}

inline void PrintRecords(const std::vector<Record>& records, std::ostream* os) {
  *os << '[';
  for (const auto& r : records) {
    *os << '(';
    for (const auto& cell : r) *os << '"' << cell << "\",";
    *os << ')';
  }
  *os << ']';
}

inline void PrintParams(const std::vector<FunctionParam>& params, std::ostream* os) {
  for (const auto& p : params) {
    *os << '"' << p.name << "\":";
    PrintTo(p.param_type, os);
    *os << (p.required ? "* " : " ");
  }
}

inline void PrintTo(const SchemaBlock& s, std::ostream* os) {
  *os << "Schema{" << s.id << ",\"" << s.label << "\",";
  for (const auto& f : s.fields) {
    *os << '"' << f.name << "\":";
    PrintTo(f.field_type, os);
    *os << ' ';
  }
  *os << '}';
}

inline void PrintTo(const DataBlock& d, std::ostream* os) {
  *os << "Data{" << (d.schema_label ? '"' + *d.schema_label + '"' : "none") << ',';
  PrintRecords(d.records, os);
  *os << '}';
}

inline void PrintTo(const FunctionsBlock& f, std::ostream* os) {
  *os << "Functions{";
  for (const auto& def : f.functions) {
    *os << '"' << def.name << "\" \"" << def.description << "\" IN ";
    PrintParams(def.inputs, os);
    *os << "OUT ";
    PrintParams(def.outputs, os);
    *os << ';';
  }
  *os << '}';
}

inline void PrintTo(const CallBlock& c, std::ostream* os) {
  *os << "Call{\"" << c.function_name << '"';
  for (const auto& [k, v] : c.arguments) *os << " \"" << k << "\"=\"" << v << '"';
  *os << '}';
}

inline void PrintTo(const ResultBlock& r, std::ostream* os) {
  *os << "Result{";
  PrintParams(r.output_schema, os);
  PrintRecords(r.records, os);
  *os << (r.status == ResultStatus::Success ? " Success " : " Error ")
      << (r.error_message ? '"' + *r.error_message + '"' : "none") << '}';
}

}  // namespace quorvil::ast

namespace quorvil::parser::testing {

using namespace quorvil::ast;

inline const DslType kInt = DslType::of(TypeKind::Int);
inline const DslType kStr = DslType::of(TypeKind::Str);
inline const DslType kFloat = DslType::of(TypeKind::Float);
inline const DslType kAny = DslType::of(TypeKind::Any);
inline DslType ref(std::string label, std::string field) {
  return DslType::reference(std::move(label), std::move(field));
}

inline AgentMessage schema(std::string label, std::vector<SchemaField> fields) {
  return SchemaBlock{0, std::move(label), std::move(fields)};
}
inline AgentMessage data(std::optional<std::string> label, std::vector<Record> records) {
  return DataBlock{std::move(label), std::move(records)};
}

// The messages of a text that must parse.
inline Messages parsed(std::string_view text) {
  auto result = parse(text);
  if (!result) {
    ADD_FAILURE() << "unexpected parse failure: " << result.error().display();
    return {};
  }
  return std::move(result).value();
}

// The display text of a text that must fail; "parsed" if it did not.
inline std::string failure(std::string_view text) {
  auto result = parse(text);
  return result ? std::string("parsed") : result.error().display();
}

}  // namespace quorvil::parser::testing
