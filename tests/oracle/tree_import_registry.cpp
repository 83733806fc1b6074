/*
 * Gathers the records of an import into one growing schema and row list per label, then turns them
 * into messages. place() first matches a record to its label's schema, and add_row() lays out the
 * cells by the positions it gave, so both must get the same label and field order. Costs are
 * charged along the way, but storing goes on when the budget runs out: callers have to ask
 * exhausted().
 */
#include "oracle/tree_import_registry.h"

#include <algorithm>

#include "oracle/tree_import_names.h"
#include "serializer/cells.h"

namespace quorvil::json::oracle {

namespace {

ast::DslType type_of(const FieldSpec& field) {
  if (field.kind == ast::TypeKind::Reference) {
    // The name is already in its field form. Percent signs pass through unchanged, so escaping it
    // again as a label gives the same text as at() makes from the raw key: a.b becomes a%2Eb both
    // times.
    return ast::DslType::reference(written_name(field.name, Place::Label), "ID");
  }
  return ast::DslType::of(field.kind);
}

// A field as schema text: "name:type|", a reference "name:@name.ID|".
std::size_t field_cost(const FieldSpec& field) {
  // For the name ab a reference costs 2 * 2 + 6 = 10, the length of "ab:@ab.ID|".
  return field.kind == ast::TypeKind::Reference ? 2 * field.name.size() + 6 : field.name.size() + 7;
}

// An empty cell is written "_", followed by a separator or line end.
constexpr std::size_t kEmptyCellCost = 2;

}  // namespace

ImportRegistry::Label& ImportRegistry::at(std::string_view label) {
  const std::string name = written_name(label, Place::Label);
  auto it = labels_.find(name);
  if (it == labels_.end()) {
    it = labels_.emplace(name, Label{}).first;
    // An unordered_map keeps its nodes in place when it rehashes, so this view and the pointers in
    // order_ stay valid.
    it->second.name = it->first;
  }
  return it->second;
}

std::string_view ImportRegistry::field_name(std::string_view key) {
  auto it = field_names_.find(key);
  if (it == field_names_.end()) it = field_names_.emplace(key, written_name(key, Place::Field)).first;
  return it->second;
}

std::size_t ImportRegistry::row_cost(const ast::Record& cells, std::size_t width) {
  std::size_t cost = width > cells.size() ? (width - cells.size()) * kEmptyCellCost : 0;
  for (std::size_t i = 0; i < cells.size(); ++i) cost += serializer::cell_size(cells[i], i == 0) + 1;
  return cost;
}

void ImportRegistry::index_fields(Label& label) {
  if (!label.slots.empty() || label.fields.empty()) return;
  for (std::uint32_t i = 0; i < label.fields.size(); ++i) {
    label.slots[label.fields[i].name].positions.push_back(i);
  }
}

std::uint32_t ImportRegistry::append_field(Label& label, const FieldSpec& field) {
  // Rows already stored will each show an empty cell under the new field: 100 rows add 200 bytes.
  charge(field_cost(field) + label.rows.size() * kEmptyCellCost);
  const auto position = static_cast<std::uint32_t>(label.fields.size());
  label.fields.push_back({std::string(field.name), type_of(field)});
  label.from_null.push_back(field.from_null);
  return position;
}

void ImportRegistry::retype(Label& label, std::size_t position, const FieldSpec& field) {
  if (field.from_null || !label.from_null[position]) return;
  label.from_null[position] = false;
  const std::size_t was = field_cost({field.name, ast::TypeKind::Str});
  const std::size_t now = field_cost(field);
  // The sizes are unsigned, and an empty name costs 7 as Str but 6 as a reference, so only growth
  // is charged.
  if (now > was) charge(now - was);
  label.fields[position].field_type = type_of(field);
}

bool ImportRegistry::place(Label& label, std::span<const FieldSpec> fields,
                           std::vector<std::uint32_t>& where) {
  where.clear();
  if (!label.has_schema) {
    label.has_schema = true;
    order_.push_back(&label);
    charge(label.name.size() + 16);
    label.fields.reserve(fields.size());
    for (const FieldSpec& field : fields) append_field(label, field);
    return true;
  }
  if (fields.size() <= label.fields.size() &&
      std::equal(fields.begin(), fields.end(), label.fields.begin(),
                 [](const FieldSpec& f, const ast::SchemaField& s) { return f.name == s.name; })) {
    for (std::size_t i = 0; i < fields.size(); ++i) retype(label, i, fields[i]);
    return true;
  }

  index_fields(label);
  const std::uint64_t record = ++records_placed_;
  where.reserve(fields.size());
  for (const FieldSpec& field : fields) {
    auto it = label.slots.find(field.name);
    if (it == label.slots.end()) it = label.slots.emplace(std::string(field.name), Label::Slots{}).first;
    Label::Slots& slots = it->second;
    // Record numbers start at 1, so a fresh entry never matches; a stale number resets the count
    // without a pass over all names.
    if (slots.record != record) {
      slots.record = record;
      slots.seen = 0;
    }
    // With schema a, b and a record b, a, b, the second b finds its one position used and is
    // appended, so where becomes 1, 0, 2.
    if (slots.seen == slots.positions.size()) slots.positions.push_back(append_field(label, field));
    where.push_back(slots.positions[slots.seen++]);
    retype(label, where.back(), field);
  }
  return false;
}

void ImportRegistry::add_row(Label& label, ast::Record row, std::span<const std::uint32_t> where) {
  if (where.empty()) {
    charge(row_cost(row, label.fields.size()));
    label.rows.push_back(std::move(row));
    return;
  }
  // Placed first: the cell under the first field is the one that opens the line.
  ast::Record placed(label.fields.size());
  for (std::size_t i = 0; i < row.size(); ++i) placed[where[i]] = std::move(row[i]);
  charge(row_cost(placed, label.fields.size()));
  label.rows.push_back(std::move(placed));
}

void ImportRegistry::add_record(Label& label, std::span<const FieldSpec> fields, ast::Record row) {
  std::vector<std::uint32_t> where;
  place(label, fields, where);
  add_row(label, std::move(row), where);
}

void ImportRegistry::emit(std::vector<ast::AgentMessage>& out) {
  out.reserve(out.size() + 2 * order_.size());
  for (Label* label : order_) {
    // Read before the fields are moved out below, since the rows still need the final width.
    const std::size_t width = label->fields.size();
    out.emplace_back(ast::SchemaBlock{0, std::string(label->name), std::move(label->fields)});
    if (!label->rows.empty()) {
      for (ast::Record& row : label->rows) row.resize(width);
      out.emplace_back(ast::DataBlock{std::string(label->name), std::move(label->rows)});
    }
  }
  // has_schema stays set, so a label placed again would not return to this list; emit() has to
  // come after the last record.
  order_.clear();
}

}  // namespace quorvil::json::oracle
