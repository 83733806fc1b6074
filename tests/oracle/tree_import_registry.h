#pragma once
// The per-call tables a JSON import fills: one schema, one list of rows and
// one ID counter per label, plus the order in which labels got their schema.
// Output order comes from that label order alone, never from the hash map.
//
// Every row fits its label's schema: a record names the fields it carries,
// the schema grows by the ones it lacks (appended in the order first met),
// and each cell lands under the field of its name. The registry also keeps
// the import's output budget: what the rows would take as text, counted as
// they are added, so that a document whose notation would grow far beyond
// its own size stops early instead of exhausting memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast/message.h"

namespace quorvil::json::oracle {

// A field a record carries. A Reference field refers to the label named like
// the field, field "ID" (the only references the import makes). The kind is
// used when the field is new to its label's schema, or when every value the
// schema's field has met so far was null.
struct FieldSpec {
  std::string_view name;
  ast::TypeKind kind;
  bool from_null = false;  // the record's value is null
};

// Lets the maps below be searched with a string_view.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

class ImportRegistry {
 public:
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  // `budget`: how many bytes of notation the rows and schemas may take.
  explicit ImportRegistry(std::size_t budget = kUnbounded) : budget_(budget) {}

  struct Label {
    std::string_view name;  // the map's own key, stable for the map's life
    // Next ID to hand out; 0 while the label has no counter (counts as 1).
    // 64 bits so that counting past 2^31 - 1 records of one label stays
    // defined: IDs simply keep growing as decimal text.
    std::int64_t next_id = 0;
    bool has_schema = false;
    std::vector<ast::SchemaField> fields;
    std::vector<bool> from_null;  // per field: only null values met so far
    std::vector<ast::Record> rows;

    // Field name to its positions in `fields` (a name can stand more than
    // once). Made when a record first differs from the schema's leading
    // fields; kept up to date from then on.
    struct Slots {
      std::vector<std::uint32_t> positions;
      std::uint64_t record = 0;  // the record that last matched this name
      std::uint32_t seen = 0;    // how often that record has named it so far
    };
    std::unordered_map<std::string, Slots, NameHash, std::equal_to<>> slots;
  };

  // The entry of a label, made empty (no schema, rows or counter) on first use;
  // `label` is a key or "kind" value, named by its written form. References
  // stay valid for the registry's life, so callers look a label up once and
  // keep the reference.
  Label& at(std::string_view label);

  // The written form of a field name made from `key`, kept for the
  // registry's life.
  std::string_view field_name(std::string_view key);

  // Where the cells of a record carrying `fields` go in the label's schema.
  // The first call registers the schema from `fields`; later calls append the
  // fields the schema lacks. The k-th occurrence of a name in `fields`
  // matches the k-th field of that name. Returns true, leaving `where`
  // empty, when `fields` are the schema's leading fields in order (cell i
  // goes to field i); otherwise fills `where` with one position per field.
  // A field that has met only null values takes the type of the first field
  // placed on it whose value is not null.
  bool place(Label& label, std::span<const FieldSpec> fields, std::vector<std::uint32_t>& where);

  // Adds a row laid out as `where` says (empty: cell i under field i). Fields
  // the row has no cell for hold the empty cell.
  void add_row(Label& label, ast::Record row, std::span<const std::uint32_t> where = {});

  // place() and add_row() in one step, for a record made on its own.
  void add_record(Label& label, std::span<const FieldSpec> fields, ast::Record row);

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

  // Counts `bytes` of output against the budget; false once it is spent.
  bool charge(std::size_t bytes) {
    if (!affordable(bytes)) return false;
    used_ += bytes;
    return true;
  }
  // Whether `bytes` more still fit, asked before copying a known amount;
  // the budget counts as spent when they do not.
  bool affordable(std::size_t bytes) {
    if (bytes <= budget_ - used_) return true;
    used_ = budget_;
    exhausted_ = true;
    return false;
  }
  // What a row of `width` cells with `cells` given takes as text: every cell
  // its bytes (an empty one is written "_") and one separator or line end.
  static std::size_t row_cost(const ast::Record& cells, std::size_t width);
  bool exhausted() const { return exhausted_; }
  std::size_t budget() const { return budget_; }

  // Scratch space for the fields of the records being built: an extractor
  // pushes its record's fields, nested extractors push theirs on top and
  // take them off again before the outer one goes on.
  std::vector<FieldSpec>& field_stack() { return field_stack_; }

  // Per label in label order: its Schema, then its Data when it has rows,
  // each row widened to the final schema. Appends to `out`, moving the tables
  // out of the registry.
  void emit(std::vector<ast::AgentMessage>& out);

 private:
  void index_fields(Label& label);
  std::uint32_t append_field(Label& label, const FieldSpec& field);
  void retype(Label& label, std::size_t position, const FieldSpec& field);

  std::unordered_map<std::string, Label, NameHash, std::equal_to<>> labels_;
  std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> field_names_;
  std::vector<Label*> order_;
  std::vector<FieldSpec> field_stack_;
  std::uint64_t records_placed_ = 0;
  std::size_t budget_;
  std::size_t used_ = 0;
  bool exhausted_ = false;
};

}  // namespace quorvil::json::oracle
