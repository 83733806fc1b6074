#include "json/export_indexes.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace quorvil::json::exporting {

namespace {

bool is_link_name(std::string_view name) { return !name.empty() && name.front() == '@'; }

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

// The key of an output column: a reference column or a parent link column is
// keyed by the label it names.
std::string_view row_key(const ast::FunctionParam& param) {
  if (!is_link_name(param.name)) return param.name;
  return param.param_type.kind == ast::TypeKind::Reference ? std::string_view(param.param_type.label)
                                                           : parent_label_of(param.name);
}

Slot row_slot(const ExportInput& input, const ast::FunctionParam& param, std::uint32_t position) {
  const bool is_reference = param.param_type.kind == ast::TypeKind::Reference;
  if (!is_reference && !is_link_name(param.name)) return Slot{position, rule_for(param.param_type.kind), kNoLabel};
  const std::string_view target =
      is_reference ? std::string_view(param.param_type.label) : parent_label_of(param.name);
  return Slot{position, CellRule::Reference, input.find(target)};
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
        if (!is_link_name(field.name())) continue;
        LabelId parent = input.find(parent_label_of(field.name()));
        if (parent != kNoLabel) visit(parent, child);
      }
    }
  };
  each_listing([&](LabelId parent, LabelId) { ++starts[parent + 1]; });
  for (std::size_t i = 0; i < count; ++i) starts[i + 1] += starts[i];
  std::vector<LabelId> listed(starts[count]);
  indexes.links.reserve(listed.size());  // each listing gives at most one link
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
        if (is_link_name(fields[p].name()) && fields[p].name().find(marker) != std::string_view::npos) {
          indexes.links.push_back(ChildLink{child, p});
          break;
        }
      }
    }
    index.link_count = static_cast<std::uint32_t>(indexes.links.size() - index.first_link);
  }
}

// Scratch space of building the shapes, reused from shape to shape.
struct ShapeScratch {
  std::vector<std::uint32_t> order;     // positions in key order
  std::vector<LabelId> targets;         // by position, of reference fields
  std::vector<std::uint32_t> children;  // child links in name order
};

// Lays out a shape of `width` positions at the end of the tables of
// `indexes`: its slots in the byte order of their keys (positions sharing a
// key stay ascending), then its plan, the keys merged with the labels of the
// child links `links`, and the closing entry. `key_of(position)` is the key
// of a position, `slot_of(position)` its slot.
template <typename KeyOf, typename SlotOf>
RecordShape add_shape(ExportIndexes& indexes, std::uint32_t width, std::span<const ChildLink> links, KeyOf key_of,
                      SlotOf slot_of, ShapeScratch& scratch) {
  const ExportInput& input = indexes.input;
  RecordShape shape;
  shape.first_slot = static_cast<std::uint32_t>(indexes.slots.size());
  shape.width = width;
  std::vector<std::uint32_t>& order = scratch.order;
  order.resize(width);
  std::iota(order.begin(), order.end(), 0u);
  // Equal keys are ordered by position, so the sort needs no stability.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const std::string_view key_a = key_of(a);
    const std::string_view key_b = key_of(b);
    return key_a < key_b || (key_a == key_b && a < b);
  });
  for (std::uint32_t position : order) {
    indexes.slots.push_back(slot_of(position));
    shape.key_bytes += key_of(position).size();
  }

  std::vector<std::uint32_t>& children = scratch.children;
  children.resize(links.size());
  std::iota(children.begin(), children.end(), 0u);
  auto child_name = [&](std::uint32_t c) { return input.labels[links[c].child].name; };
  std::sort(children.begin(), children.end(),
            [&](std::uint32_t a, std::uint32_t b) { return child_name(a) < child_name(b); });
  shape.first_plan = static_cast<std::uint32_t>(indexes.plans.size());
  std::uint32_t k = 0;  // the first slot of the next key
  std::size_t c = 0;
  while (k < width || c < children.size()) {
    const std::string_view key = k < width ? key_of(order[k]) : std::string_view();
    const bool take_key = k < width && (c == children.size() || key <= child_name(children[c]));
    const bool take_child = c < children.size() && (k == width || child_name(children[c]) <= key);
    PlanEntry entry{k, kNone};
    if (take_key) {
      while (k < width && key_of(order[k]) == key) ++k;
    }
    if (take_child) entry.child = children[c++];
    indexes.plans.push_back(entry);
  }
  shape.plan_count = static_cast<std::uint32_t>(indexes.plans.size() - shape.first_plan);
  shape.plain = links.empty() && shape.plan_count == width;
  indexes.plans.push_back(PlanEntry{width, kNone});
  return shape;
}

// The shape of the records of `label` read with `schema`.
RecordShape schema_shape(ExportIndexes& indexes, LabelId label, SchemaId schema, ShapeScratch& scratch) {
  const ExportInput& input = indexes.input;
  const std::span<const InputField> fields = input.fields_of(schema);
  const InputSchema& info = input.schemas[schema];
  scratch.targets.clear();
  for (std::uint32_t p = 0, target = info.first_target; p < fields.size(); ++p) {
    if (fields[p].kind() != ast::TypeKind::Reference) continue;
    scratch.targets.resize(fields.size(), kNoLabel);
    scratch.targets[p] = input.find(input.targets[target++]);
  }
  auto key_of = [&](std::uint32_t p) { return fields[p].name(); };
  auto slot_of = [&](std::uint32_t p) {
    const InputField& field = fields[p];
    // A parent link field is written as its cell, whatever its type says.
    if (is_link_name(field.name())) return Slot{p, CellRule::Json, kNoLabel};
    const CellRule rule = rule_for(field.kind());
    return Slot{p, rule, rule == CellRule::Reference ? scratch.targets[p] : kNoLabel};
  };
  RecordShape shape = add_shape(indexes, static_cast<std::uint32_t>(fields.size()), indexes.children(label), key_of,
                                slot_of, scratch);
  shape.schema = schema;
  return shape;
}

// A label in the record index is top-level unless, with any schema known, it
// is a child schema or some schema refers to it.
std::vector<LabelId> choose_top_level(const ExportInput& input) {
  std::vector<bool> hidden(input.labels.size(), false);
  if (input.any_schema) {
    for (const auto& info : input.labels) {
      if (info.schema == kNoSchema) continue;
      const InputSchema& schema = input.schemas[info.schema];
      const std::size_t end = info.schema + 1 < input.schemas.size() ? input.schemas[info.schema + 1].first_target
                                                                     : input.targets.size();
      for (std::size_t t = schema.first_target; t < end; ++t) {
        const LabelId target = input.find(input.targets[t]);
        if (target != kNoLabel) hidden[target] = true;
      }
    }
    for (LabelId id = 0; id < input.labels.size(); ++id) {
      const SchemaId schema = input.labels[id].schema;
      if (schema == kNoSchema) continue;
      for (const InputField& field : input.fields_of(schema)) {
        if (is_link_name(field.name())) hidden[id] = true;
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
  // Shape 0, the empty one, has no slot and no key: only its closing entry.
  plans.push_back(PlanEntry{0, kNone});
  // Only labels with records need shapes. The tables are reserved at the
  // size they end at, taken once.
  std::size_t shape_count = 2;
  std::size_t slot_count = 0;
  std::size_t plan_count = 1;
  auto count_shape = [&](LabelId id, SchemaId schema) {
    ++shape_count;
    slot_count += input.schemas[schema].field_count;
    plan_count += input.schemas[schema].field_count + labels[id].link_count + 1;
  };
  for (LabelId id = 0; id < labels.size(); ++id) {
    const InputLabel& info = input.labels[id];
    if (info.schema == kNoSchema || !info.in_record_index) continue;
    count_shape(id, info.schema);
    for (const SchemaRun& run : input.runs_of(id)) {
      if (run.schema != info.schema) count_shape(id, run.schema);
    }
  }
  if (input.last_result != nullptr) {
    ++shape_count;
    slot_count += input.last_result->output_schema.size();
    plan_count += input.last_result->output_schema.size() + 1;
  }
  shapes.reserve(shape_count);
  slots.reserve(slot_count);
  plans.reserve(plan_count);

  ShapeScratch scratch;
  auto add = [&](LabelId label, SchemaId schema) {
    shapes.push_back(schema_shape(*this, label, schema, scratch));
    return static_cast<ShapeId>(shapes.size() - 1);
  };
  for (LabelId id = 0; id < labels.size(); ++id) {
    const InputLabel& info = input.labels[id];
    LabelIndex& index = labels[id];
    if (info.schema == kNoSchema || !info.in_record_index) continue;
    index.shape = add(id, info.schema);
    index.first_run = static_cast<std::uint32_t>(runs.size());
    index.run_count = info.run_count;
    for (const SchemaRun& run : input.runs_of(id)) {
      const ShapeId shape = run.schema == info.schema ? index.shape : add(id, run.schema);
      runs.push_back(ShapeRun{run.first, shape});
    }
  }
  top_level = choose_top_level(input);
  if (input.last_result != nullptr) {
    const std::vector<ast::FunctionParam>& params = input.last_result->output_schema;
    auto key_of = [&](std::uint32_t p) { return row_key(params[p]); };
    auto slot_of = [&](std::uint32_t p) { return row_slot(input, params[p], p); };
    shapes.push_back(add_shape(*this, static_cast<std::uint32_t>(params.size()), {}, key_of, slot_of, scratch));
    result_shape = static_cast<ShapeId>(shapes.size() - 1);
  }
}

std::string_view ExportIndexes::key_name(const RecordShape& shape, std::uint32_t position) const {
  if (shape.schema != kNoSchema) return input.fields_of(shape.schema)[position].name();
  return row_key(input.last_result->output_schema[position]);
}

std::uint64_t ExportIndexes::key_bytes_of_first(const RecordShape& shape, std::size_t cells) const {
  std::uint64_t bytes = 0;
  for (std::uint32_t p = 0; p < cells && p < shape.width; ++p) bytes += key_name(shape, p).size();
  return bytes;
}

}  // namespace quorvil::json::exporting
