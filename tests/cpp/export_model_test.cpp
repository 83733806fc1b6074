// The indexed export against a literal model: random message lists with
// references (lists of keys too), parent links, cycles, repeated names,
// labels with several schemas and ragged records, where the model follows
// the rules word for word (scanning tables from the start, sorting each
// object after the fact) with the same cycle and depth rules and no work
// budget. Cases whose model output is small enough never reach the
// budget, so both must give the same document.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "export_test_support.h"
#include "json/export_cells.h"
#include "json/export_resolve.h"

namespace quorvil::json {
namespace {

using testing::convert_cell;
using testing::parse_value_string;

using exporting::kMaxRecordDepth;

bool starts_with_at(const std::string& name) { return !name.empty() && name[0] == '@'; }

// Callers test starts_with_at first, since substr(1) throws on an empty name. "@AB.A.ID" gives
// "AB", and "@A", which has no dot, gives "A".
std::string label_after_at(const std::string& name) {
  std::string rest = name.substr(1);
  return rest.substr(0, rest.find('.'));
}

// Built from one message list and asked once for its document: built_ is never reset, so a second
// call would count on from the first. The constructor fills the tables, then document resolves
// each top-level label, with resolve, reference and lookup calling each other down through
// references and child links.
class LiteralModel {
 public:
  explicit LiteralModel(const std::vector<ast::AgentMessage>& messages) {
    for (const auto& message : messages) {
      if (const auto* schema = std::get_if<ast::SchemaBlock>(&message)) {
        schemas_[schema->label] = *schema;
      } else if (const auto* data = std::get_if<ast::DataBlock>(&message)) {
        // Records without a label enter no table, so they add nothing to the model's document.
        if (!data->schema_label) continue;
        auto& records = records_[*data->schema_label];
        records.insert(records.end(), data->records.begin(), data->records.end());
        // Each record pairs with the schema its label had at its block.
        auto schema = schemas_.find(*data->schema_label);
        auto& read_with = read_with_[*data->schema_label];
        // read_with_ grows by one entry for each record added to records_, so one index serves
        // both. A later schema of the same label replaces the entry in schemas_ but not these
        // copies.
        read_with.insert(read_with.end(), data->records.size(),
                         schema == schemas_.end() ? std::nullopt : std::optional(schema->second));
      } else if (const auto* result = std::get_if<ast::ResultBlock>(&message)) {
        result_ = *result;
      }
    }
    // Runs after all messages, so links come from the last schema of each label. A schema with
    // both "@A.ID" and "@A" is listed twice under "A".
    for (const auto& [label, schema] : schemas_) {
      for (const auto& field : schema.fields) {
        if (starts_with_at(field.name)) children_[label_after_at(field.name)].push_back(label);
      }
    }
  }

  // Nullopt once the document grows past `limit` record objects.
  std::optional<Value> document(std::size_t limit) {
    limit_ = limit;
    Object root;
    for (const auto& [label, records] : records_) {
      if (!top_level(label)) continue;
      Array array;
      // Records here start at depth 1, and each reference or child link followed adds one.
      for (std::size_t i = 0; i < records.size(); ++i) array.push_back(resolve(label, i, 1));
      set(root, label, Value(std::move(array)));
    }
    if (result_) {
      Array rows;
      for (const auto& row : result_->records) rows.push_back(resolve_row(row));
      Object result;
      set(result, "data", Value(std::move(rows)));
      set(result, "error", result_->error_message ? Value(*result_->error_message) : Value(Null{}));
      set(result, "status", Value(result_->status == ast::ResultStatus::Success ? "SUCCESS" : "ERROR"));
      set(root, "result", Value(std::move(result)));
    }
    // Past the limit resolve hands back nulls, so what was built is incomplete and is dropped.
    // With a limit of 3000, the 3001st call to resolve is the one that spoils the document.
    if (built_ > limit_) return std::nullopt;
    return Value(std::move(root));
  }

 private:
  // A label is left out of the root when its last schema has an "@" field or when some schema, its
  // own included, has a field that refers to it. Result parameters do not count. With no schemas
  // at all, each label stays.
  bool top_level(const std::string& label) const {
    if (schemas_.empty()) return true;
    auto own = schemas_.find(label);
    if (own != schemas_.end()) {
      for (const auto& field : own->second.fields) {
        if (starts_with_at(field.name)) return false;
      }
    }
    for (const auto& [other, schema] : schemas_) {
      for (const auto& field : schema.fields) {
        if (field.field_type.kind == ast::TypeKind::Reference && field.field_type.label == label) return false;
      }
    }
    return true;
  }

  // A record is known by label and position, not by key, so two records with the same first cell
  // do not block each other.
  bool on_path(const std::string& label, std::size_t index) const {
    for (const auto& entry : path_) {
      if (entry.first == label && entry.second == index) return true;
    }
    return false;
  }

  // The first record of `label` whose first cell is `key`, when it is not on
  // the path.
  std::optional<Value> lookup(const std::string& label, const std::string& key, std::uint32_t depth) {
    auto records = records_.find(label);
    if (depth >= kMaxRecordDepth || records == records_.end()) return std::nullopt;
    for (std::size_t i = 0; i < records->second.size(); ++i) {
      const auto& record = records->second[i];
      if (record.empty() || record[0] != key) continue;
      // The search ends at the first match even when that record is on the path; a later record
      // with the same key is not tried. The caller then keeps the plain value.
      if (on_path(label, i)) return std::nullopt;
      return resolve(label, i, depth + 1);
    }
    return std::nullopt;
  }

  Value reference(const std::string& label, const std::string& cell, std::uint32_t depth) {
    // The whole cell is tried as a key before it is read as a list, so "[1]" names a record whose
    // first cell is exactly "[1]".
    if (auto found = lookup(label, cell, depth)) return std::move(*found);
    Value value = parse_value_string(cell);
    // A string whose own text reads as an array is unwrapped once, which lets a quoted list serve
    // as a list of keys.
    if (value.is_string() && parse_value_string(value.as_string()).is_array()) {
      value = parse_value_string(value.as_string());
    }
    if (!value.is_array()) return value;
    Array keys = value.as_array();
    // Elements that find no record keep their value. In [2,"x",[1],{}] only 2 and "x" are looked
    // up. A number is looked up in its plain decimal form, so 7 never finds a record keyed "07".
    for (Value& key : keys) {
      std::optional<Value> found;
      if (key.kind() == Kind::UInt) found = lookup(label, std::to_string(key.as_uint()), depth);
      if (key.kind() == Kind::Int) found = lookup(label, std::to_string(key.as_int()), depth);
      if (key.is_string()) found = lookup(label, key.as_string(), depth);
      if (found) key = std::move(*found);
    }
    return Value(std::move(keys));
  }

  Value resolve(const std::string& label, std::size_t index, std::uint32_t depth) {
    // Counted before anything else, so records that end as null count too, and recursion stops
    // growing once the limit is passed.
    if (++built_ > limit_) return Value(Null{});
    auto schema = schemas_.find(label);
    if (schema == schemas_.end()) return Value(Null{});
    const ast::Record record = records_[label][index];
    path_.emplace_back(label, index);
    const auto& read_with = read_with_[label][index];
    // The schema in force at the record's own block decides the fields; the label's last schema
    // stands in when the data came before any schema.
    const auto fields = read_with ? read_with->fields : schema->second.fields;
    Object object;
    // The shorter side decides: four fields and two cells give two members, and cells beyond the
    // fields are dropped.
    for (std::size_t i = 0; i < fields.size() && i < record.size(); ++i) {
      const auto& field = fields[i];
      Value value;
      // A parent link shows only its cell's value, even when its type is a reference; the link is
      // followed from the parent's side, below.
      if (starts_with_at(field.name)) {
        value = parse_value_string(record[i]);
      } else if (field.field_type.kind == ast::TypeKind::Reference) {
        value = reference(field.field_type.label, record[i], depth);
      } else {
        value = convert_cell(field.field_type.kind, record[i]);
      }
      object.push_back(Member{field.name, std::move(value)});
    }
    sort_last_wins(object);
    // A record without cells has the empty key, so it takes child records whose link cell is
    // empty.
    const std::string own_key = record.empty() ? "" : record[0];
    // Nested calls may add entries to children_ through operator[], but std::map leaves existing
    // elements in place, so this loop's list stays valid.
    for (const auto& child : children_[label]) {
      if (depth >= kMaxRecordDepth || records_.count(child) == 0) continue;
      const auto& child_fields = schemas_[child].fields;
      std::size_t position = child_fields.size();
      for (std::size_t p = 0; p < child_fields.size(); ++p) {
        // The link column is the first "@" field that contains the label and a dot anywhere. For
        // label "B", "@AB.ID" matches as well as "@B.ID"; a bare "@A" has no dot, so it gives "A"
        // no column. The child's last schema is used here, not the one its records were read with.
        if (starts_with_at(child_fields[p].name) && child_fields[p].name.find(label + ".") != std::string::npos) {
          position = p;
          break;
        }
      }
      if (position == child_fields.size()) continue;
      Array array;
      const auto child_records = records_[child];
      for (std::size_t j = 0; j < child_records.size(); ++j) {
        // The size test comes first because ragged records may end before the link column. Unlike
        // lookup, this scan passes over a record on the path and goes on to collect the other
        // matches.
        if (child_records[j].size() > position && child_records[j][position] == own_key && !on_path(child, j)) {
          array.push_back(resolve(child, j, depth + 1));
        }
      }
      if (!array.empty()) set(object, child, Value(std::move(array)));
    }
    // Must match the emplace_back above; the early returns all come before that push.
    path_.pop_back();
    return Value(std::move(object));
  }

  Value resolve_row(const ast::Record& row) {
    Object object;
    const auto& params = result_->output_schema;
    for (std::size_t i = 0; i < params.size() && i < row.size(); ++i) {
      const auto& param = params[i];
      bool is_reference = param.param_type.kind == ast::TypeKind::Reference;
      if (is_reference || starts_with_at(param.name)) {
        // The type's label wins over the one in the name. A parameter "@B.ID" typed as a reference
        // to "A" looks in "A" but is written under "B". Unlike in resolve, an "@" name alone is
        // enough to follow the cell.
        std::string label = is_reference ? param.param_type.label : label_after_at(param.name);
        std::string key = starts_with_at(param.name) ? label : param.name;
        object.push_back(Member{key, reference(label, row[i], 1)});
      } else {
        object.push_back(Member{param.name, convert_cell(param.param_type.kind, row[i])});
      }
    }
    sort_last_wins(object);
    return Value(std::move(object));
  }

  std::map<std::string, ast::SchemaBlock> schemas_;
  std::map<std::string, std::vector<ast::Record>> records_;
  std::map<std::string, std::vector<std::optional<ast::SchemaBlock>>> read_with_;  // by record
  std::map<std::string, std::vector<std::string>> children_;
  std::optional<ast::ResultBlock> result_;
  // The records being resolved now, outermost first.
  std::vector<std::pair<std::string, std::size_t>> path_;
  std::size_t built_ = 0;
  std::size_t limit_ = 0;
};

// The seed fixes the sequence of picks, so a failing case can be made again from its number.
class RandomMessages {
 public:
  explicit RandomMessages(std::uint32_t seed) : random_(seed) {}

  std::vector<ast::AgentMessage> make() {
    std::vector<ast::AgentMessage> messages;
    int blocks = pick(1, 8);
    for (int b = 0; b < blocks; ++b) {
      int kind = pick(0, 9);
      // Of ten equally likely kinds, four give a schema, five a data block and one a result.
      if (kind < 4) {
        messages.push_back(schema());
      } else if (kind < 9) {
        ast::DataBlock data;
        if (pick(0, 9) > 0) data.schema_label = label();
        int records = pick(0, 4);
        for (int r = 0; r < records; ++r) data.records.push_back(record());
        messages.push_back(std::move(data));
      } else {
        ast::ResultBlock result;
        int params = pick(0, 3);
        for (int p = 0; p < params; ++p) result.output_schema.push_back(ast::FunctionParam{name(), type(), false});
        int rows = pick(0, 3);
        for (int r = 0; r < rows; ++r) result.records.push_back(record());
        messages.push_back(std::move(result));
      }
    }
    return messages;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <std::size_t N>
  const char* one_of(const char* const (&choices)[N]) {
    return choices[pick(0, static_cast<int>(N) - 1)];
  }

  // Few labels make repeated schemas and references that hit likely, and "AB" ends in "B" to
  // exercise the match on part of a name.
  std::string label() { return one_of({"A", "B", "C", "AB"}); }
  std::string name() {
    return one_of({"ID", "a", "b", "A", "@A.ID", "@B.ID", "@C.x", "@AB.ID", "@A", "@B.ID.z", "@AB.A.ID"});
  }
  ast::DslType type() {
    switch (pick(0, 5)) {
      case 0:
        return ast::DslType::of(ast::TypeKind::Int);
      case 1:
        return ast::DslType::of(ast::TypeKind::Float);
      case 2:
        return ast::DslType::of(ast::TypeKind::Str);
      // Picks 3 to 5 land here, so half of the types are references.
      default:
        return ast::DslType::reference(label(), "ID");
    }
  }
  ast::AgentMessage schema() {
    ast::SchemaBlock schema;
    schema.label = label();
    int fields = pick(0, 4);
    for (int f = 0; f < fields; ++f) schema.fields.push_back(ast::SchemaField{name(), type()});
    return schema;
  }
  ast::Record record() {
    ast::Record record;
    // Up to five cells against at most four fields gives records both wider and narrower than
    // their schema.
    int cells = pick(0, 5);
    for (int c = 0; c < cells; ++c) {
      record.push_back(one_of({"1", "2", "3", "", "x", "07", "[1]", "[2,\"x\",[1],{}]", "\"[3,1]\""}));
    }
    return record;
  }

  std::mt19937 random_;
};

TEST(ExportModel, IndexedExportMatchesTheLiteralRules) {
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    auto messages = RandomMessages(seed).make();
    auto expected = LiteralModel(messages).document(3000);
    // The skip depends on the model's size alone, so a wrong export cannot hide a case from the
    // comparison.
    if (!expected) continue;
    ++compared;
    ASSERT_EQ(to_text(to_json(messages)), to_text(*expected)) << "seed " << seed;
  }
  // Nearly every case is small enough to compare.
  EXPECT_GT(compared, 3900);
}

}  // namespace
}  // namespace quorvil::json
