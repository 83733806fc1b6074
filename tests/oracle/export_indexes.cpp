/*
 * Condenses the message list into lookup tables that the export reads while it builds objects. One
 * pass numbers the labels and gathers their records, schemas and the blocks for the fixed entries.
 * Later passes turn schemas into key layouts, connect parent labels with child schemas and pick
 * the labels that appear at the root. Those passes look labels up by name, so they can run only
 * once every label has its number. The tables hold pointers and views into the messages and copy
 * no text.
 */
#include "oracle/export_indexes.h"

#include <algorithm>
#include <numeric>

namespace quorvil::json::oracle::exporting {

namespace {

// The empty check comes first because front() needs at least one character.
bool is_link_name(std::string_view name) { return !name.empty() && name.front() == '@'; }

// One field or parameter position before positions with equal keys are grouped.
struct PositionSpec {
  std::string_view key;
  Slot slot;
};

// Groups positions by key. Keys b, a, b give key_bytes 0, 1, 2, 3 and slots for positions 1, 0, 2;
// then "a" covers one slot from index 0 and "b" two slots from index 1.
Layout make_layout(const std::vector<PositionSpec>& specs) {
  Layout layout;
  layout.key_bytes.reserve(specs.size() + 1);
  layout.key_bytes.push_back(0);
  // These sums follow position order, not sorted key order, so a record with n cells can be
  // charged for exactly its first n keys.
  for (const auto& spec : specs) layout.key_bytes.push_back(layout.key_bytes.back() + spec.key.size());

  std::vector<std::uint32_t> order(specs.size());
  std::iota(order.begin(), order.end(), 0u);
  // Stable, so positions sharing a key stay ascending.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return specs[a].key < specs[b].key; });
  layout.slots.reserve(specs.size());
  for (std::uint32_t position : order) {
    std::string_view key = specs[position].key;
    // Equal keys are neighbours after the sort, so comparing with the last key is enough to start
    // a new group.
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

// The target labels are resolved here, so every label must already be interned.
Layout schema_layout(const ExportIndexes& indexes, const ast::SchemaBlock& schema) {
  std::vector<PositionSpec> specs;
  specs.reserve(schema.fields.size());
  for (std::uint32_t i = 0; i < schema.fields.size(); ++i) {
    const auto& field = schema.fields[i];
    Slot slot{i, rule_for(field.field_type.kind), kNoLabel};
    // A parent link field is written as its cell, whatever its type says.
    if (is_link_name(field.name)) slot.rule = CellRule::Json;
    // A label that no schema or Data message carries stays kNoLabel; the resolver then reads the
    // cell as plain JSON.
    if (slot.rule == CellRule::Reference) slot.target = indexes.find(field.field_type.label);
    specs.push_back(PositionSpec{field.name, slot});
  }
  return make_layout(specs);
}

// Unlike in a schema, an "@" parameter is followed like a reference. "@order.id" of a plain type
// looks its cell up in "order" and writes the result under the key "order".
Layout row_layout(const ExportIndexes& indexes, const std::vector<ast::FunctionParam>& params) {
  std::vector<PositionSpec> specs;
  specs.reserve(params.size());
  for (std::uint32_t i = 0; i < params.size(); ++i) {
    const auto& param = params[i];
    bool is_reference = param.param_type.kind == ast::TypeKind::Reference;
    if (!is_reference && !is_link_name(param.name)) {
      specs.push_back(PositionSpec{param.name, Slot{i, rule_for(param.param_type.kind), kNoLabel}});
      continue;
    }
    // A reference type names the target itself and takes precedence over the label in an "@" name.
    std::string_view target = is_reference ? std::string_view(param.param_type.label)
                                           : parent_label_of(param.name);
    std::string_view key = is_link_name(param.name) ? target : std::string_view(param.name);
    specs.push_back(PositionSpec{key, Slot{i, CellRule::Reference, indexes.find(target)}});
  }
  return make_layout(specs);
}

// Returns the number of a label, adding an entry at first sight. Growing the vector can move its
// entries, so a LabelInfo reference must not be kept across another call.
LabelId intern(ExportIndexes& indexes, std::string_view label) {
  auto [it, inserted] = indexes.label_ids.try_emplace(label, static_cast<LabelId>(indexes.labels.size()));
  if (inserted) indexes.labels.push_back(LabelInfo{label, nullptr, {}, false, {}, {}, 0, {}});
  return it->second;
}

void collect(ExportIndexes& indexes, const std::vector<ast::AgentMessage>& messages) {
  for (const auto& message : messages) {
    if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
      // A later schema with the same label replaces the earlier one here; the earlier one stays
      // reachable through read_with and the layouts map.
      indexes.labels[intern(indexes, schema->label)].schema = schema;
      indexes.any_schema = true;
    } else if (const auto* data = std::get_if<ast::DataBlock>(&message)) {
      if (!data->schema_label) continue;
      LabelInfo& info = indexes.labels[intern(indexes, *data->schema_label)];
      // Set even when the block has no records, so such a label can still appear at the root with
      // an empty array.
      info.in_record_index = true;
      for (const auto& record : data->records) {
        info.records.push_back(&record);
        // Captures the schema known at this point. With schema A, data, schema B, data, the first
        // records keep A and the later ones get B.
        info.read_with.push_back(info.schema);
      }
    } else if (const auto* functions = std::get_if<ast::FunctionsBlock>(&message)) {
      for (const auto& function : functions->functions) indexes.functions.push_back(&function);
    } else if (const auto* call = std::get_if<ast::CallBlock>(&message)) {
      indexes.last_call = call;
    } else if (const auto* result = std::get_if<ast::ResultBlock>(&message)) {
      indexes.last_result = result;
    }
  }
}

// The children index: child schemas listed under the parent label each of
// their "@" fields names. A child named twice yields the same array twice,
// the second replacing the first, so keeping the first is the same document.
// Children without records, or without a field that the lookup of the link
// position accepts, can never add a key and are dropped here.
void link_children(ExportIndexes& indexes) {
  // Filled in label number order, which fixes the order of children under each parent. A child can
  // be listed twice if two of its fields name the same parent.
  std::vector<std::vector<LabelId>> listed(indexes.labels.size());
  for (LabelId child = 0; child < indexes.labels.size(); ++child) {
    const auto* schema = indexes.labels[child].schema;
    if (schema == nullptr) continue;
    for (const auto& field : schema->fields) {
      if (!is_link_name(field.name)) continue;
      LabelId parent = indexes.find(parent_label_of(field.name));
      if (parent != kNoLabel) listed[parent].push_back(child);
    }
  }
  for (LabelId parent = 0; parent < indexes.labels.size(); ++parent) {
    LabelInfo& info = indexes.labels[parent];
    std::string marker(info.name);
    // The dot is part of the search: a field "@order.id" gives a link position for "order", while
    // "@order" alone does not.
    marker += '.';
    for (LabelId child : listed[parent]) {
      const LabelInfo& child_info = indexes.labels[child];
      if (!child_info.in_record_index) continue;
      bool seen = std::any_of(info.children.begin(), info.children.end(),
                              [&](const ChildLink& link) { return link.child == child; });
      if (seen) continue;
      // The schema cannot be null, since only labels with one were listed.
      const auto& fields = child_info.schema->fields;
      for (std::uint32_t p = 0; p < fields.size(); ++p) {
        if (is_link_name(fields[p].name) && fields[p].name.find(marker) != std::string::npos) {
          info.children.push_back(ChildLink{child, p});
          break;
        }
      }
    }
  }
}

// A label in the record index is top-level unless, with any schema known, it
// is a child schema or some schema refers to it.
void choose_top_level(ExportIndexes& indexes) {
  std::vector<bool> hidden(indexes.labels.size(), false);
  // Without any schema nothing is hidden, and every label with data goes to the root.
  if (indexes.any_schema) {
    for (const auto& info : indexes.labels) {
      if (info.schema == nullptr) continue;
      for (const auto& field : info.schema->fields) {
        if (field.field_type.kind != ast::TypeKind::Reference) continue;
        // The referring label itself is not exempt: a schema with a reference to its own label
        // hides itself, and two that refer to each other are both hidden.
        LabelId target = indexes.find(field.field_type.label);
        if (target != kNoLabel) hidden[target] = true;
      }
    }
    for (LabelId id = 0; id < indexes.labels.size(); ++id) {
      const auto* schema = indexes.labels[id].schema;
      if (schema == nullptr) continue;
      for (const auto& field : schema->fields) {
        if (is_link_name(field.name)) hidden[id] = true;
      }
    }
  }
  for (LabelId id = 0; id < indexes.labels.size(); ++id) {
    if (indexes.labels[id].in_record_index && !hidden[id]) indexes.top_level.push_back(id);
  }
  // Label names are unique, so the order has no ties.
  std::sort(indexes.top_level.begin(), indexes.top_level.end(), [&](LabelId a, LabelId b) {
    return indexes.labels[a].name < indexes.labels[b].name;
  });
}

}  // namespace

// The name must not be empty, as substr(1) would throw; callers check for "@" first. "@order.id"
// gives "order", and without a dot the whole rest is the label.
std::string_view parent_label_of(std::string_view field_name) {
  std::string_view rest = field_name.substr(1);
  return rest.substr(0, rest.find('.'));
}

// The order of steps is fixed: collect numbers the labels, and the layouts, child links and
// top-level choice all search those numbers.
ExportIndexes build_export_indexes(const std::vector<ast::AgentMessage>& messages) {
  ExportIndexes indexes;
  collect(indexes, messages);
  for (auto& info : indexes.labels) {
    // Gives each label a contiguous range of record ids: labels with 3 and 2 records start at 0
    // and 3, and the count ends at 5.
    info.first_record_id = indexes.record_count;
    indexes.record_count += static_cast<std::uint32_t>(info.records.size());
    if (info.schema != nullptr) info.layout = schema_layout(indexes, *info.schema);
  }
  for (const auto& message : messages) {
    if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
      // Keyed by the address of the block, so that records read under an earlier schema of a label
      // still find its layout.
      indexes.layouts.emplace(schema, schema_layout(indexes, *schema));
    }
  }
  link_children(indexes);
  choose_top_level(indexes);
  if (indexes.last_result != nullptr) {
    indexes.result_layout = row_layout(indexes, indexes.last_result->output_schema);
  }
  return indexes;
}

}  // namespace quorvil::json::oracle::exporting
