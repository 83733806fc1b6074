#include "json/export_indexes.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace quorvil::json::exporting {

namespace {

bool is_link_name(std::string_view name) { return !name.empty() && name.front() == '@'; }

struct PositionSpec {
  std::string_view key;
  Slot slot;
};

Layout make_layout(const std::vector<PositionSpec>& specs) {
  Layout layout;
  layout.key_bytes.reserve(specs.size() + 1);
  layout.key_bytes.push_back(0);
  for (const auto& spec : specs) layout.key_bytes.push_back(layout.key_bytes.back() + spec.key.size());

  std::vector<std::uint32_t> order(specs.size());
  std::iota(order.begin(), order.end(), 0u);
  // Stable, so positions sharing a key stay ascending.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return specs[a].key < specs[b].key; });
  layout.slots.reserve(specs.size());
  for (std::uint32_t position : order) {
    std::string_view key = specs[position].key;
    if (layout.keys.empty() || layout.keys.back().key != key) {
      layout.keys.push_back(LayoutKey{key, static_cast<std::uint32_t>(layout.slots.size()), 0});
    }
    layout.slots.push_back(specs[position].slot);
    ++layout.keys.back().slot_count;
  }
  return layout;
}

CellRule rule_for(ast::TypeKind kind) {
  switch (kind) {
    case ast::TypeKind::Int:
      return CellRule::Int;
    case ast::TypeKind::Float:
      return CellRule::Float;
    case ast::TypeKind::Reference:
      return CellRule::Reference;
    default:
      return CellRule::Json;
  }
}

Layout schema_layout(const ExportInput& input, const ast::SchemaBlock& schema) {
  std::vector<PositionSpec> specs;
  specs.reserve(schema.fields.size());
  for (std::uint32_t i = 0; i < schema.fields.size(); ++i) {
    const auto& field = schema.fields[i];
    Slot slot{i, rule_for(field.field_type.kind), kNoLabel};
    // A parent link field is written as its cell, whatever its type says.
    if (is_link_name(field.name)) slot.rule = CellRule::Json;
    if (slot.rule == CellRule::Reference) slot.target = input.find(field.field_type.label);
    specs.push_back(PositionSpec{field.name, slot});
  }
  return make_layout(specs);
}

Layout row_layout(const ExportInput& input, const std::vector<ast::FunctionParam>& params) {
  std::vector<PositionSpec> specs;
  specs.reserve(params.size());
  for (std::uint32_t i = 0; i < params.size(); ++i) {
    const auto& param = params[i];
    bool is_reference = param.param_type.kind == ast::TypeKind::Reference;
    if (!is_reference && !is_link_name(param.name)) {
      specs.push_back(PositionSpec{param.name, Slot{i, rule_for(param.param_type.kind), kNoLabel}});
      continue;
    }
    std::string_view target = is_reference ? std::string_view(param.param_type.label)
                                           : parent_label_of(param.name);
    std::string_view key = is_link_name(param.name) ? target : std::string_view(param.name);
    specs.push_back(PositionSpec{key, Slot{i, CellRule::Reference, input.find(target)}});
  }
  return make_layout(specs);
}

// The children index: child schemas listed under the parent label each of
// their "@" fields names. A child named twice yields the same array twice,
// the second replacing the first, so keeping the first is the same document.
// Children without records, or without a field that the lookup of the link
// position accepts, can never add a key and are dropped here. Linear in the
// listings: a child is looked at once per parent, however many children the
// parent has and however often the child names it.
void link_children(const ExportInput& input, std::vector<LabelIndex>& labels) {
  std::vector<std::vector<LabelId>> listed(labels.size());
  for (LabelId child = 0; child < labels.size(); ++child) {
    const auto* schema = input.labels[child].schema;
    if (schema == nullptr) continue;
    for (const auto& field : schema->fields) {
      if (!is_link_name(field.name)) continue;
      LabelId parent = input.find(parent_label_of(field.name));
      if (parent != kNoLabel) listed[parent].push_back(child);
    }
  }
  // The parent a child was last looked at for; parents are taken in turn.
  std::vector<LabelId> looked_at_for(labels.size(), kNoLabel);
  for (LabelId parent = 0; parent < labels.size(); ++parent) {
    LabelIndex& index = labels[parent];
    std::string marker(input.labels[parent].name);
    marker += '.';
    for (LabelId child : listed[parent]) {
      if (!input.labels[child].in_record_index || looked_at_for[child] == parent) continue;
      looked_at_for[child] = parent;
      const auto& fields = input.labels[child].schema->fields;
      for (std::uint32_t p = 0; p < fields.size(); ++p) {
        if (is_link_name(fields[p].name) && fields[p].name.find(marker) != std::string::npos) {
          index.children.push_back(ChildLink{child, p});
          break;
        }
      }
    }
  }
}

// The keys of a label's record objects in byte order: its layout keys merged
// with the labels of its child schemas.
std::vector<PlanEntry> make_plan(const ExportInput& input, const LabelIndex& index, const Layout& layout) {
  std::vector<std::uint32_t> children(index.children.size());
  std::iota(children.begin(), children.end(), 0u);
  auto child_name = [&](std::uint32_t c) { return input.labels[index.children[c].child].name; };
  std::sort(children.begin(), children.end(),
            [&](std::uint32_t a, std::uint32_t b) { return child_name(a) < child_name(b); });
  std::vector<PlanEntry> plan;
  plan.reserve(layout.keys.size() + children.size());
  std::size_t k = 0;
  std::size_t c = 0;
  const auto& keys = layout.keys;
  while (k < keys.size() || c < children.size()) {
    const bool take_key = k < keys.size() && (c == children.size() || keys[k].key <= child_name(children[c]));
    const bool take_child = c < children.size() && (k == keys.size() || child_name(children[c]) <= keys[k].key);
    PlanEntry entry;
    if (take_key) {
      // The last position of a key wins when the record has every position.
      entry.full = layout.slots[keys[k].first_slot + keys[k].slot_count - 1];
      entry.key = static_cast<std::uint32_t>(k++);
    }
    if (take_child) entry.child = children[c++];
    plan.push_back(entry);
  }
  return plan;
}

// A label in the record index is top-level unless, with any schema known, it
// is a child schema or some schema refers to it.
std::vector<LabelId> choose_top_level(const ExportInput& input) {
  std::vector<bool> hidden(input.labels.size(), false);
  if (input.any_schema) {
    for (const auto& info : input.labels) {
      if (info.schema == nullptr) continue;
      for (const auto& field : info.schema->fields) {
        if (field.field_type.kind != ast::TypeKind::Reference) continue;
        LabelId target = input.find(field.field_type.label);
        if (target != kNoLabel) hidden[target] = true;
      }
    }
    for (LabelId id = 0; id < input.labels.size(); ++id) {
      const auto* schema = input.labels[id].schema;
      if (schema == nullptr) continue;
      for (const auto& field : schema->fields) {
        if (is_link_name(field.name)) hidden[id] = true;
      }
    }
  }
  std::vector<LabelId> top_level;
  for (LabelId id = 0; id < input.labels.size(); ++id) {
    if (input.labels[id].in_record_index && !hidden[id]) top_level.push_back(id);
  }
  std::sort(top_level.begin(), top_level.end(),
            [&](LabelId a, LabelId b) { return input.labels[a].name < input.labels[b].name; });
  return top_level;
}

}  // namespace

std::string_view parent_label_of(std::string_view field_name) {
  std::string_view rest = field_name.substr(1);
  return rest.substr(0, rest.find('.'));
}

ExportIndexes::ExportIndexes(const ExportInput& in) : input(in), labels(in.labels.size()), shapes(1) {
  link_children(input, labels);
  // Every schema block is laid out with the children of its label.
  auto add_shape = [&](const LabelIndex& index, const ast::SchemaBlock& schema) {
    Layout layout = schema_layout(input, schema);
    std::vector<PlanEntry> plan = make_plan(input, index, layout);
    shapes.push_back(RecordShape{std::move(layout), std::move(plan)});
    return static_cast<ShapeId>(shapes.size() - 1);
  };
  for (LabelId id = 0; id < labels.size(); ++id) {
    const InputLabel& info = input.labels[id];
    LabelIndex& index = labels[id];
    if (info.schema == nullptr) continue;
    index.shape = add_shape(index, *info.schema);
    index.runs.reserve(info.runs.size());
    for (const SchemaRun& run : info.runs) {
      const ShapeId shape = run.schema == info.schema ? index.shape : add_shape(index, *run.schema);
      index.runs.push_back(ShapeRun{run.first, shape});
    }
  }
  top_level = choose_top_level(input);
  if (input.last_result != nullptr) result_layout = row_layout(input, input.last_result->output_schema);
}

}  // namespace quorvil::json::exporting
