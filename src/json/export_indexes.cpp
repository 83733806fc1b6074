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

// Lays out `specs` at the end of the tables of `indexes`: a shape without a
// plan. `order` is scratch.
RecordShape add_layout(ExportIndexes& indexes, const std::vector<PositionSpec>& specs, std::vector<std::uint32_t>& order) {
  RecordShape shape;
  shape.first_key = static_cast<std::uint32_t>(indexes.keys.size());
  shape.first_slot = static_cast<std::uint32_t>(indexes.slots.size());
  shape.first_key_bytes = static_cast<std::uint32_t>(indexes.key_bytes.size());
  shape.width = static_cast<std::uint32_t>(specs.size());
  std::uint64_t bytes = 0;
  indexes.key_bytes.push_back(0);
  for (const auto& spec : specs) indexes.key_bytes.push_back(bytes += spec.key.size());

  order.resize(specs.size());
  std::iota(order.begin(), order.end(), 0u);
  // Stable, so positions sharing a key stay ascending.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return specs[a].key < specs[b].key; });
  for (std::uint32_t position : order) {
    std::string_view key = specs[position].key;
    if (indexes.keys.size() == shape.first_key || indexes.keys.back().key != key) {
      indexes.keys.push_back(LayoutKey{key, static_cast<std::uint32_t>(indexes.slots.size() - shape.first_slot), 0});
    }
    indexes.slots.push_back(specs[position].slot);
    ++indexes.keys.back().slot_count;
  }
  shape.key_count = static_cast<std::uint32_t>(indexes.keys.size() - shape.first_key);
  return shape;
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

void schema_specs(const ExportInput& input, SchemaId schema, std::vector<PositionSpec>& specs) {
  const std::span<const InputField> fields = input.fields_of(schema);
  specs.clear();
  for (std::uint32_t i = 0; i < fields.size(); ++i) {
    const InputField& field = fields[i];
    Slot slot{i, rule_for(field.kind), kNoLabel};
    // A parent link field is written as its cell, whatever its type says.
    if (is_link_name(field.name)) slot.rule = CellRule::Json;
    if (slot.rule == CellRule::Reference) slot.target = input.find(input.targets[field.target]);
    specs.push_back(PositionSpec{field.name, slot});
  }
}

void row_specs(const ExportInput& input, const std::vector<ast::FunctionParam>& params, std::vector<PositionSpec>& specs) {
  specs.clear();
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
}

// The children index: child schemas listed under the parent label each of
// their "@" fields names. A child named twice yields the same array twice,
// the second replacing the first, so keeping the first is the same document.
// Children without records, or without a field that the lookup of the link
// position accepts, can never add a key and are dropped here. Linear in the
// listings: a child is looked at once per parent, however many children the
// parent has and however often the child names it.
void link_children(const ExportInput& input, ExportIndexes& indexes) {
  const std::size_t count = indexes.labels.size();
  // The listings grouped by parent, children in ascending order: a counting
  // pass, then a placing pass.
  std::vector<std::uint32_t> starts(count + 1, 0);
  auto each_listing = [&](auto&& visit) {
    for (LabelId child = 0; child < count; ++child) {
      if (input.labels[child].schema == kNoSchema) continue;
      for (const InputField& field : input.fields_of(input.labels[child].schema)) {
        if (!is_link_name(field.name)) continue;
        LabelId parent = input.find(parent_label_of(field.name));
        if (parent != kNoLabel) visit(parent, child);
      }
    }
  };
  each_listing([&](LabelId parent, LabelId) { ++starts[parent + 1]; });
  for (std::size_t i = 0; i < count; ++i) starts[i + 1] += starts[i];
  std::vector<LabelId> listed(starts[count]);
  {
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    each_listing([&](LabelId parent, LabelId child) { listed[next[parent]++] = child; });
  }
  // The parent a child was last looked at for; parents are taken in turn.
  std::vector<LabelId> looked_at_for(count, kNoLabel);
  std::string marker;
  for (LabelId parent = 0; parent < count; ++parent) {
    LabelIndex& index = indexes.labels[parent];
    index.first_link = static_cast<std::uint32_t>(indexes.links.size());
    if (starts[parent] == starts[parent + 1]) continue;
    marker.assign(input.labels[parent].name);
    marker += '.';
    for (std::uint32_t at = starts[parent]; at < starts[parent + 1]; ++at) {
      const LabelId child = listed[at];
      if (!input.labels[child].in_record_index || looked_at_for[child] == parent) continue;
      looked_at_for[child] = parent;
      const std::span<const InputField> fields = input.fields_of(input.labels[child].schema);
      for (std::uint32_t p = 0; p < fields.size(); ++p) {
        if (is_link_name(fields[p].name) && fields[p].name.find(marker) != std::string_view::npos) {
          indexes.links.push_back(ChildLink{child, p});
          break;
        }
      }
    }
    index.link_count = static_cast<std::uint32_t>(indexes.links.size() - index.first_link);
  }
}

// The keys of a label's record objects in byte order: its layout keys merged
// with the labels of its child schemas, appended to the plans of `indexes`.
// `children` is scratch.
void add_plan(const ExportInput& input, ExportIndexes& indexes, LabelId label, RecordShape& shape,
              std::vector<std::uint32_t>& children) {
  const std::span<const ChildLink> links = indexes.children(label);
  children.resize(links.size());
  std::iota(children.begin(), children.end(), 0u);
  auto child_name = [&](std::uint32_t c) { return input.labels[links[c].child].name; };
  std::sort(children.begin(), children.end(),
            [&](std::uint32_t a, std::uint32_t b) { return child_name(a) < child_name(b); });
  shape.first_plan = static_cast<std::uint32_t>(indexes.plans.size());
  std::size_t k = 0;
  std::size_t c = 0;
  const LayoutKey* keys = indexes.keys.data() + shape.first_key;
  const Slot* slots = indexes.slots.data() + shape.first_slot;
  const std::size_t key_count = shape.key_count;
  while (k < key_count || c < children.size()) {
    const bool take_key = k < key_count && (c == children.size() || keys[k].key <= child_name(children[c]));
    const bool take_child = c < children.size() && (k == key_count || child_name(children[c]) <= keys[k].key);
    PlanEntry entry;
    if (take_key) {
      // The last position of a key wins when the record has every position.
      entry.full = slots[keys[k].first_slot + keys[k].slot_count - 1];
      entry.key = static_cast<std::uint32_t>(k++);
    }
    if (take_child) entry.child = children[c++];
    indexes.plans.push_back(entry);
  }
  shape.plan_count = static_cast<std::uint32_t>(indexes.plans.size() - shape.first_plan);
}

// A label in the record index is top-level unless, with any schema known, it
// is a child schema or some schema refers to it.
std::vector<LabelId> choose_top_level(const ExportInput& input) {
  std::vector<bool> hidden(input.labels.size(), false);
  if (input.any_schema) {
    for (const auto& info : input.labels) {
      if (info.schema == kNoSchema) continue;
      for (const InputField& field : input.fields_of(info.schema)) {
        if (field.kind != ast::TypeKind::Reference) continue;
        LabelId target = input.find(input.targets[field.target]);
        if (target != kNoLabel) hidden[target] = true;
      }
    }
    for (LabelId id = 0; id < input.labels.size(); ++id) {
      const SchemaId schema = input.labels[id].schema;
      if (schema == kNoSchema) continue;
      for (const InputField& field : input.fields_of(schema)) {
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
  link_children(input, *this);
  // Shape 0, the empty one, has no key and a width of 0.
  key_bytes.push_back(0);
  // Room for one shape per schema block and the tables of their fields,
  // taken once.
  keys.reserve(input.fields.size());
  slots.reserve(input.fields.size());
  key_bytes.reserve(input.fields.size() + input.schemas.size() + 2);
  shapes.reserve(input.schemas.size() + 2);
  std::vector<PositionSpec> specs;
  std::vector<std::uint32_t> scratch;
  // Every schema block is laid out with the children of its label.
  auto add_shape = [&](LabelId label, SchemaId schema) {
    schema_specs(input, schema, specs);
    RecordShape shape = add_layout(*this, specs, scratch);
    add_plan(input, *this, label, shape, scratch);
    shapes.push_back(shape);
    return static_cast<ShapeId>(shapes.size() - 1);
  };
  for (LabelId id = 0; id < labels.size(); ++id) {
    const InputLabel& info = input.labels[id];
    LabelIndex& index = labels[id];
    if (info.schema == kNoSchema) continue;
    index.shape = add_shape(id, info.schema);
    index.first_run = static_cast<std::uint32_t>(runs.size());
    index.run_count = info.run_count;
    for (const SchemaRun& run : input.runs_of(id)) {
      const ShapeId shape = run.schema == info.schema ? index.shape : add_shape(id, run.schema);
      runs.push_back(ShapeRun{run.first, shape});
    }
  }
  top_level = choose_top_level(input);
  if (input.last_result != nullptr) {
    row_specs(input, input.last_result->output_schema, specs);
    shapes.push_back(add_layout(*this, specs, scratch));
    result_shape = static_cast<ShapeId>(shapes.size() - 1);
  }
}

}  // namespace quorvil::json::exporting
