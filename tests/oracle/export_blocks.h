#pragma once
// The fixed entries of the JSON document: function definitions, the call and
// the result.

#include "ast/message.h"
#include "json_tree/value.h"
#include "oracle/export_resolve.h"

namespace quorvil::json::oracle::exporting {

Value function_object(const ast::FunctionDef& function);
Value call_object(const ast::CallBlock& call);
// Rows come from the resolver, which nests the records they refer to.
Value result_object(const ast::ResultBlock& result, RecordResolver& resolver);

}  // namespace quorvil::json::oracle::exporting
