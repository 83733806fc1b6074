#include "oracle/tree_import.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text.h"
#include "json_tree/reader.h"
#include "oracle/tree_import_cell.h"
#include "oracle/tree_import_group.h"
#include "oracle/tree_import_names.h"
#include "oracle/tree_import_nested.h"
#include "oracle/tree_import_registry.h"

namespace quorvil::json::oracle {

namespace {

using ast::AgentMessage;

// A member of a value that may not be an object; absent unless it is one.
const Value* member_of(const Value* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return find(value->as_object(), key);
}

ast::CallBlock import_call(const Value* call) {
  ast::CallBlock block;
  const Value* function = member_of(call, "function");
  block.function_name =
      function != nullptr && function->is_string() ? function->as_string() : std::string("Unknown");
  const Value* arguments = member_of(call, "arguments");
  if (arguments != nullptr && arguments->is_object()) {
    block.arguments.reserve(arguments->as_object().size());
    for (const Member& member : arguments->as_object()) {
      std::string key;
      text::append_argument_key(key, member.key);
      block.arguments.emplace_back(std::move(key), cell_text(member.value));
    }
  }
  return block;
}

// One result row: a cell per output column, looked up by its key in the element.
ast::Record import_result_row(const Object& element, const std::vector<std::string_view>& keys,
                              std::vector<ImportRegistry::Label*>& labels,
                              ImportRegistry& registry) {
  ast::Record row;
  row.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view name = keys[i];
    const Value* found = find(element, name);
    if (found == nullptr) {
      row.emplace_back();
      continue;
    }
    const Value& value = *found;
    if (value.is_object()) {
      if (labels[i] == nullptr) labels[i] = &registry.at(name);
      row.push_back(
          id_text(extract_nested_record(registry, *labels[i], value.as_object(), nullptr, 1)));
    } else if (is_object_array(value)) {
      if (labels[i] == nullptr) labels[i] = &registry.at(name);
      std::string first;
      for (const Value& item : value.as_array()) {
        if (!item.is_object()) continue;
        std::int64_t id = extract_nested_record(registry, *labels[i], item.as_object(), nullptr, 1);
        if (first.empty()) first = id_text(id);
      }
      row.push_back(std::move(first));
    } else {
      row.push_back(cell_text(value));
    }
  }
  return row;
}

// "ERROR" in any ASCII letter case marks a failure.
bool is_error_status(std::string_view status) {
  constexpr std::string_view kError = "ERROR";
  if (status.size() != kError.size()) return false;
  for (std::size_t i = 0; i < kError.size(); ++i) {
    char c = status[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kError[i]) return false;
  }
  return true;
}

ast::ResultBlock import_result(const Value* result, ImportRegistry& registry) {
  ast::ResultBlock block;
  const Value* status = member_of(result, "status");
  if (status != nullptr && status->is_string() && is_error_status(status->as_string())) {
    block.status = ast::ResultStatus::Error;
  }
  const Value* error = member_of(result, "error");
  if (error != nullptr && error->is_string()) block.error_message = error->as_string();

  const Value* data = member_of(result, "data");
  if (data == nullptr || !data->is_array() || data->as_array().empty()) return block;
  const Array& items = data->as_array();

  // The columns come from every object element: the first one's members,
  // then those that later ones add, each typed by its first value that is
  // not null. An element that is no object gives a record without cells.
  std::unordered_map<std::string_view, std::size_t> column_of;
  std::vector<std::string_view> keys;
  std::vector<bool> from_null;
  for (const Value& item : items) {
    if (!item.is_object()) continue;
    for (const Member& member : item.as_object()) {
      const bool null = member.value.is_null();
      auto [it, added] = column_of.emplace(member.key, block.output_schema.size());
      if (added) {
        const Place place = keys.empty() ? Place::FirstOutput : Place::Field;
        block.output_schema.push_back({written_name(member.key, place), inferred_type(member.key, member.value), false});
        keys.push_back(member.key);
        from_null.push_back(null);
      } else if (from_null[it->second] && !null) {
        block.output_schema[it->second].param_type = inferred_type(member.key, member.value);
        from_null[it->second] = false;
      }
    }
  }
  std::vector<ImportRegistry::Label*> labels(block.output_schema.size(), nullptr);
  block.records.reserve(items.size());
  for (const Value& item : items) {
    if (item.is_object() && !block.output_schema.empty()) {
      block.records.push_back(
          import_result_row(item.as_object(), keys, labels, registry));
      if (!registry.charge(ImportRegistry::row_cost(block.records.back(), 0))) break;
    } else {
      block.records.emplace_back();
    }
  }
  return block;
}

// Arrays of objects inside one top-level object become groups keyed by the
// top-level member; its other members are not imported.
void import_inner_groups(const Object& inner, std::string_view group_key,
                         const RootScalars& scalars, ImportRegistry& registry) {
  for (const Member& member : inner) {
    if (is_object_array(member.value)) {
      import_record_group(member.key, member.value.as_array(), group_key, scalars, registry);
    }
  }
}

void import_data(const Object& root, ImportRegistry& registry) {
  const RootScalars scalars(root);
  for (const Member& member : root) {
    if (registry.exhausted()) return;
    const Value& value = member.value;
    if (value.is_object()) {
      import_inner_groups(value.as_object(), member.key, scalars, registry);
    } else if (value.is_string()) {
      // A string may carry a JSON object as text; anything else it holds is
      // passed over.
      auto inner = read(value.as_string(), KeyOrder::Sorted);
      if (inner && inner.value().is_object()) {
        import_inner_groups(inner.value().as_object(), member.key, scalars, registry);
      }
    } else if (is_object_array(value)) {
      import_record_group(member.key, value.as_array(), member.key, scalars, registry);
    }
  }

  // A manifest (apiVersion and kind) also becomes one record of its kind,
  // after all groups: its spec, or the whole root when there is no spec object.
  if (find(root, "apiVersion") != nullptr) {
    if (const Value* kind = find(root, "kind")) {
      std::string_view label = kind->is_string() ? std::string_view(kind->as_string()) : "root";
      const Value* spec = find(root, "spec");
      const Object& source = spec != nullptr && spec->is_object() ? spec->as_object() : root;
      extract_nested_data(label, source, registry);
    }
  }
}

}  // namespace

Result<std::vector<AgentMessage>, std::string> from_json(const Value& document,
                                                         std::size_t budget) {
  std::vector<AgentMessage> messages;
  if (!document.is_object() || document.as_object().empty()) return messages;
  const Object& root = document.as_object();

  if (const Value* call = find(root, "call")) {
    messages.emplace_back(import_call(call));
    return messages;
  }
  ImportRegistry registry(budget);
  if (const Value* result = find(root, "result")) {
    messages.emplace_back(import_result(result, registry));
  } else {
    import_data(root, registry);
  }
  if (registry.exhausted()) {
    return fail("Document too large to import: the notation would exceed " +
                std::to_string(budget) + " bytes");
  }
  registry.emit(messages);
  return messages;
}

}  // namespace quorvil::json::oracle
