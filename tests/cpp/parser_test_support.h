#pragma once
// Helpers for parser tests: the message builders of message_test_support.h,
// a readable print of each block, so that a failed comparison shows what was
// parsed, and shortcuts for texts that must parse or fail.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ast/message.h"
#include "message_test_support.h"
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

using quorvil::testing::data;
using quorvil::testing::kAny;
using quorvil::testing::kFloat;
using quorvil::testing::kInt;
using quorvil::testing::kStr;
using quorvil::testing::ref;
using quorvil::testing::schema;

// The messages of a text that must parse.
inline Messages parsed(std::string_view text) {
  auto result = parse(text);
  if (!result) {
    ADD_FAILURE() << "unexpected parse failure: " << result.error().text;
    return {};
  }
  return std::move(result).value();
}

// The display text of a text that must fail; "parsed" if it did not.
inline std::string failure(std::string_view text) {
  auto result = parse(text);
  return result ? std::string("parsed") : result.error().text;
}

}  // namespace quorvil::parser::testing
