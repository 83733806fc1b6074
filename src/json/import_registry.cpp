#include "json/import_registry.h"

namespace quorvil::json {

ImportRegistry::Label& ImportRegistry::at(std::string_view label) {
  auto it = labels_.find(label);
  if (it == labels_.end()) {
    it = labels_.emplace(std::string(label), Label{}).first;
    it->second.name = it->first;
  }
  return it->second;
}

void ImportRegistry::register_schema(Label& label, std::vector<ast::SchemaField> fields) {
  if (label.has_schema) return;
  label.has_schema = true;
  label.fields = std::move(fields);
  order_.push_back(&label);
}

void ImportRegistry::emit(std::vector<ast::AgentMessage>& out) {
  out.reserve(out.size() + 2 * order_.size());
  for (Label* label : order_) {
    out.emplace_back(ast::SchemaBlock{0, std::string(label->name), std::move(label->fields)});
    if (label->has_rows) {
      out.emplace_back(ast::DataBlock{std::string(label->name), std::move(label->rows)});
    }
  }
  order_.clear();
}

}  // namespace quorvil::json
