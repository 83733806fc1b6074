#pragma once
// The per-call tables a JSON import fills: one schema, one list of rows and
// one ID counter per label, plus the order in which labels got their schema.
// Output order comes from that label order alone, never from the hash map.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast/message.h"

namespace quorvil::json {

class ImportRegistry {
 public:
  struct Label {
    std::string_view name;  // the map's own key, stable for the map's life
    // Next ID to hand out; 0 while the label has no counter (counts as 1).
    // 64 bits so that counting past 2^31 - 1 records of one label stays
    // defined: IDs simply keep growing as decimal text.
    std::int64_t next_id = 0;
    bool has_schema = false;
    bool has_rows = false;
    std::vector<ast::SchemaField> fields;
    std::vector<ast::Record> rows;
  };

  // The entry of a label, made empty (no schema, rows or counter) on first use.
  // References stay valid for the registry's life, so callers look a label up
  // once and keep the reference.
  Label& at(std::string_view label);

  // First registration wins; later ones drop their fields.
  void register_schema(Label& label, std::vector<ast::SchemaField> fields);

  static std::int64_t allocate_id(Label& label) {
    std::int64_t id = label.next_id == 0 ? 1 : label.next_id;
    label.next_id = id + 1;
    return id;
  }

  // The ID the label's next record will get.
  static std::int64_t peek_id(Label& label) {
    if (label.next_id == 0) label.next_id = 1;
    return label.next_id;
  }

  static void add_row(Label& label, ast::Record row) {
    label.has_rows = true;
    label.rows.push_back(std::move(row));
  }

  // Per label in label order: its Schema, then its Data when it has rows.
  // Appends to `out`, moving the tables out of the registry.
  void emit(std::vector<ast::AgentMessage>& out);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  std::unordered_map<std::string, Label, Hash, std::equal_to<>> labels_;
  std::vector<Label*> order_;
};

}  // namespace quorvil::json
