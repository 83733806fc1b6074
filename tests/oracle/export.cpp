/*
 * Builds the whole JSON document as one object: an array of resolved records for each top-level
 * label, then the function definitions, the last call and the last result. The messages are
 * indexed first, and one resolver then serves both the label arrays and the result rows, so its
 * work count runs on across them.
 */
#include "oracle/export.h"

#include <string>
#include <utility>

#include "oracle/export_blocks.h"
#include "oracle/export_indexes.h"
#include "oracle/export_resolve.h"

namespace quorvil::json::oracle {

Value to_json(const std::vector<ast::AgentMessage>& messages, WorkReport* work) {
  using namespace exporting;
  const ExportIndexes indexes = build_export_indexes(messages);
  RecordResolver resolver(indexes);

  // An empty function list leaves the key free, so a label named "functions" is then written like
  // the others.
  const bool has_functions = !indexes.functions.empty();
  const bool has_call = indexes.last_call != nullptr;
  const bool has_result = indexes.last_result != nullptr;

  Object root;
  root.reserve(indexes.top_level.size() + 3);
  for (LabelId label : indexes.top_level) {
    const LabelInfo& info = indexes.labels[label];
    // A label that a fixed entry will replace is not worth building.
    if ((has_functions && info.name == "functions") || (has_call && info.name == "call") ||
        (has_result && info.name == "result")) {
      continue;
    }
    Array records;
    records.reserve(info.records.size());
    for (std::uint32_t i = 0; i < info.records.size(); ++i) {
      records.push_back(resolver.resolve_record(label, i));
    }
    // top_level is sorted by label bytes, so the root stays sorted.
    root.push_back(Member{std::string(info.name), Value(std::move(records))});
  }
  if (has_functions) {
    Array functions;
    functions.reserve(indexes.functions.size());
    for (const auto* function : indexes.functions) functions.push_back(function_object(*function));
    set(root, "functions", Value(std::move(functions)));
  }
  if (has_call) set(root, "call", call_object(*indexes.last_call));
  if (has_result) set(root, "result", result_object(*indexes.last_result, resolver));
  // Read only after the result rows are resolved, since they add to the same count.
  if (work != nullptr) *work = WorkReport{resolver.work_spent(), resolver.work_budget()};
  return Value(std::move(root));
}

}  // namespace quorvil::json::oracle
