/*
 * Turns function definitions, a call and a result into JSON objects. Parameter and argument names
 * arrive in message order, so the objects keyed by them pass through sort_last_wins. Result rows
 * go to the resolver, the one step here that can nest other records and spend work.
 */
#include "oracle/export_blocks.h"

#include <string>
#include <utility>

#include "serializer/serializer.h"

namespace quorvil::json::oracle::exporting {

Value function_object(const ast::FunctionDef& function) {
  Object inputs;
  inputs.reserve(function.inputs.size());
  for (const auto& param : function.inputs) {
    Object entry;
    // Fixed keys are pushed in ascending byte order, here "required" before "type", because
    // nothing sorts these objects afterwards. A new key must go in at its sorted place.
    entry.push_back(Member{"required", Value(param.required)});
    entry.push_back(Member{"type", Value(serializer::display(param.param_type))});
    inputs.push_back(Member{param.name, Value(std::move(entry))});
  }
  sort_last_wins(inputs);

  Object outputs;
  outputs.reserve(function.outputs.size());
  for (const auto& param : function.outputs) {
    outputs.push_back(Member{param.name, Value(serializer::display(param.param_type))});
  }
  sort_last_wins(outputs);

  Object object;
  object.push_back(Member{"description", Value(function.description)});
  object.push_back(Member{"inputs", Value(std::move(inputs))});
  object.push_back(Member{"name", Value(function.name)});
  object.push_back(Member{"outputs", Value(std::move(outputs))});
  return Value(std::move(object));
}

Value call_object(const ast::CallBlock& call) {
  Object arguments;
  arguments.reserve(call.arguments.size());
  // Values stay strings: arguments are never typed.
  for (const auto& [name, value] : call.arguments) arguments.push_back(Member{name, Value(value)});
  sort_last_wins(arguments);

  Object object;
  object.push_back(Member{"arguments", Value(std::move(arguments))});
  object.push_back(Member{"function", Value(call.function_name)});
  return Value(std::move(object));
}

Value result_object(const ast::ResultBlock& result, RecordResolver& resolver) {
  Array rows;
  rows.reserve(result.records.size());
  // Row order matters to the budget: what earlier rows spend is gone for later ones.
  for (const auto& record : result.records) rows.push_back(resolver.resolve_row(record));

  Object object;
  object.push_back(Member{"data", Value(std::move(rows))});
  // The key is present even without a message, as null.
  object.push_back(Member{"error", result.error_message ? Value(*result.error_message) : Value(Null{})});
  // Any status other than Success is written as ERROR.
  object.push_back(Member{"status", Value(result.status == ast::ResultStatus::Success ? "SUCCESS" : "ERROR")});
  return Value(std::move(object));
}

}  // namespace quorvil::json::oracle::exporting
