#pragma once
// The per-call tables a JSON import fills: per label its schema, its rows
// already written as text, its ID counter, plus the order in which labels
// got their schema. Output order comes from that label order alone, never
// from the hash maps, which are keyed by the process's secret (names come
// from the document).
//
// Every row fits its label's schema: a record names the fields it carries,
// the schema grows by the ones it lacks (appended in the order first met),
// and each cell lands under the field of its name. A row is written once,
// when it is added, as wide as the schema is then; the fields appended
// later are empty cells at its end, written when the text is put together.
//
// The registry is the import's budget (import_budget.h) too: it counts the
// text of every row and schema, and the memory of its labels, fields, rows,
// patches, caches and scratch stacks, before taking it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ast/message.h"
#include "core/growing.h"
#include "core/keyed_hash.h"
#include "core/name_store.h"
#include "json/import_budget.h"
#include "json/import_scratch.h"

namespace quorvil::json {

class ImportRegistry : public ImportBudget {
 public:
  explicit ImportRegistry(std::size_t budget = kUnbounded, std::size_t hold_limit = kUnbounded)
      : ImportBudget(budget, hold_limit) {}

  struct Label;

  // Names (of labels, fields and links) as kept for the registry's life:
  // views of its name store. A field takes 8 bytes: its name is the number
  // of a field name kept once for all labels (many labels share their
  // field names), and a label's fields are a run in one table of all
  // labels' fields.
  struct Field {
    std::uint32_t name;
    ast::TypeKind kind;
    bool from_null;  // every value met so far was null
  };
  // A row as written in the rows' text of all labels: where its text starts
  // (it ends before the line feed that precedes the next row's text), how
  // many cells it has, and the next row of its label.
  struct Row {
    std::uint64_t start;
    std::uint32_t cells;
    std::uint32_t next;
  };
  static constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
  // Rows are numbered in 31 bits: a document has fewer objects than that
  // (each takes at least two bytes of a text shorter than 4 GiB, or a node
  // of a tape of fewer than 2^32).
  static constexpr std::uint32_t kMaxRows = 0x7FFFFFFFu;
  // A reference cell written before the ID it names was known.
  struct Patch {
    std::size_t offset;
    std::size_t length;
    std::int64_t id;
  };

  // The keys of the record last extracted under a label, and what they
  // gave: records of one label mostly carry the same keys in the same
  // order, and the next such record skips the sort of its keys, the lookup
  // of its members' labels and the placing of its fields. A label keeps one
  // from its second record on; its first record uses one that lives for
  // that record alone, so that a label of one record (a map keyed by IDs
  // holds thousands of them) costs no cache.
  struct Shape {
    std::uint64_t version = 0;  // grows whenever the shape is made anew
    std::string keys;           // the key texts in text order, back to back
    std::vector<std::size_t> key_ends;
    std::vector<std::uint32_t> key_order;  // key order -> place in text order
    std::vector<Label*> labels;            // the label of each member, once looked up
    std::vector<std::string_view> names;   // the field name of each member, as written
    // The placing, valid while the schema keeps `width` fields.
    std::size_t width = 0;
    bool placed = false;
    std::string_view parent_field;
    bool in_order = true;
    std::vector<std::uint32_t> where;
    std::size_t held = 0;  // what it has counted as held so far
  };

  // Field name to its positions in a label's fields (a name can stand more
  // than once, but seldom does: the first position is kept in place).
  struct Slots {
    std::uint32_t first = 0;
    std::uint32_t seen = 0;    // how often `record` has named it so far
    std::uint64_t record = 0;  // the record that last matched this name
    std::vector<std::uint32_t> more;  // the positions after the first

    std::size_t count() const { return 1 + more.size(); }
    std::uint32_t operator[](std::size_t i) const { return i == 0 ? first : more[i - 1]; }
    void add(std::uint32_t position) { more.push_back(position); }
  };
  // What only some labels need, made on first use.
  struct LabelExtra {
    // "@" name ".ID": the field by which records of other labels link to
    // records of this one.
    std::string_view link_field;
    std::unique_ptr<Shape> shape;
    std::vector<Patch> patches;
    // Made when a record first differs from the schema's leading fields;
    // kept up to date from then on.
    std::unordered_map<std::string_view, Slots, hashing::TextHash, std::equal_to<>> slots;
  };

  // A label's state is kept small: a document may hold as many labels as
  // records (a map keyed by IDs, each an array of one object), and each of
  // them costs this much beside its text, its fields and its rows.
  struct Label {
    const char* name_data = nullptr;
    std::uint32_t name_size = 0;
    // Next ID to hand out; 0 while the label has no counter (counts as 1).
    // A label hands out fewer IDs than the tape has object nodes, so the
    // counter stays below 2^32.
    std::uint32_t next_id = 0;
    // Its fields: index + 1 of its run in the registry's field table; 0
    // while it has no schema.
    std::uint32_t run = 0;
    // The label's rows, a ring through the rows of all labels: the last
    // row's `next` is the first.
    std::uint32_t last_row = kNoRow;
    // A document has fewer than 2^31 rows (kMaxRows).
    std::uint32_t row_count : 31 = 0;
    // A row has fewer cells than the schema has fields (it was written
    // narrower, or fields came after it).
    std::uint32_t short_rows : 1 = 0;
    std::uint32_t extra = 0;  // index + 1 of its LabelExtra; 0 for none

    std::string_view name() const { return {name_data, name_size}; }
    bool has_schema() const { return run != 0; }
  };
  // A run of fields in the field table: `count` of them from `at`, with
  // room for `room` there. Labels made with the same fields (the groups of
  // a map keyed by IDs, the arrays of one record) share one run; a label
  // that changes a shared run takes a copy of its own first.
  struct Run {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
    std::uint32_t from_null = 0;  // how many fields are still from_null
    std::uint32_t users = 0;      // how many labels have it
  };

  std::string_view name_of(const Field& field) const {
    const KeptName& name = field_names_[field.name];
    return {name.data, name.size};
  }

  // The label's fields; valid until a field is appended to any label.
  std::span<const Field> fields(const Label& label) const {
    if (label.run == 0) return {};
    const Run& run = runs_[label.run - 1];
    return {fields_.data() + run.at, run.count};
  }
  // How many fields the label's schema has.
  std::size_t width(const Label& label) const { return label.run != 0 ? runs_[label.run - 1].count : 0; }
  LabelExtra* extra(const Label& label) { return label.extra != 0 ? &extras_[label.extra - 1] : nullptr; }
  const LabelExtra* extra(const Label& label) const { return label.extra != 0 ? &extras_[label.extra - 1] : nullptr; }

  // What only some labels need, made on first use and counted as held then.
  LabelExtra& more(Label& label) {
    if (label.extra == 0) {
      hold(sizeof(LabelExtra));
      extras_.emplace_back();
      label.extra = static_cast<std::uint32_t>(extras_.size());
    }
    return extras_[label.extra - 1];
  }

  // The entry of a label, made empty (no schema, rows or counter) on first use.
  // References stay valid for the registry's life, so callers look a label up
  // once and keep the reference. `label` is a JSON key or "kind" value, or a
  // field name made from one: the entry's name is its label as written
  // (import_names.h), the same for both.
  Label& at(std::string_view label);

  // The field name made from the JSON key `key`: `key` itself, or its
  // written form, kept for the registry's life.
  std::string_view field_name(std::string_view key);

  // "@" name ".ID": the field by which records of other labels link to
  // records of `label`; made on first use.
  std::string_view link_field(Label& label);

  // Where the cells of a record carrying `fields` go in the label's schema.
  // The first call registers the schema from `fields`; later calls append the
  // fields the schema lacks. The k-th occurrence of a name in `fields`
  // matches the k-th field of that name. Returns true, appending nothing,
  // when `fields` are the schema's leading fields in order (cell i goes to
  // field i); otherwise appends one position per field to `where`.
  // A schema field whose values were all null so far takes the kind of the
  // first record field placed on it that is not from null.
  bool place(Label& label, std::span<const FieldSpec> fields, Growing<std::uint32_t>& where);

  // The kinds part of place(), for a record laid out as an earlier one was
  // (`where` as place() gave it; null: in order).
  void settle_kinds(Label& label, std::span<const FieldSpec> fields, const std::uint32_t* where) {
    if (label.run != 0 && runs_[label.run - 1].from_null != 0) settle_kinds_of(label, fields, where);
  }

  // Writes a row of `count` cells from `cells`, starting at `first`, laid
  // out as `where` says (null: cell i under field i). Fields the row has no
  // cell for hold the empty cell. When `offsets` is given, it receives where
  // each cell's text starts in the label's text.
  void add_row(Label& label, const CellStack& cells, std::size_t first, std::size_t count,
               const std::uint32_t* where, std::size_t* offsets = nullptr);

  // The reference cell at `offset`, `length` bytes long, names `id` instead.
  void correct(Label& label, std::size_t offset, std::size_t length, std::int64_t id) {
    if (exhausted() || !hold(kPatchBytes)) return;
    more(label).patches.push_back({offset, length, id});
  }

  static std::int64_t allocate_id(Label& label) {
    const std::uint32_t id = label.next_id == 0 ? 1 : label.next_id;
    if (id == std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    label.next_id = id + 1;
    return id;
  }

  // The ID the label's next record will get.
  static std::int64_t peek_id(Label& label) {
    if (label.next_id == 0) label.next_id = 1;
    return label.next_id;
  }
  // Whether the label handed out an ID before (a record of it was begun).
  static bool had_id(const Label& label) { return label.next_id > 1; }

  // What the registry holds for a label, a field, a row, a patch, an entry
  // of a field index or of the name cache, and a remembered key, beside
  // their texts: each counts as held as it is made. Allocator overhead and
  // spare room are left out.
  // A label counts its slots in the label table (at most 3 of 8 bytes: a
  // table grows to twice its size when three quarters full); its place in
  // the label order counts as that grows.
  static constexpr std::size_t kTableSlotsPerEntry = 3;
  static constexpr std::size_t kLabelBytes = sizeof(Label) + kTableSlotsPerEntry * sizeof(std::uint64_t);
  // A field name kept: its slots in the name table (the entry itself
  // counts as the entries' block grows).
  static constexpr std::size_t kFieldNameBytes = kTableSlotsPerEntry * 8;
  static constexpr std::size_t kPatchBytes = sizeof(Patch);
  static constexpr std::size_t kIndexEntryBytes = 64;
  static constexpr std::size_t kKeyBytes = sizeof(std::size_t) + sizeof(std::uint32_t) + sizeof(Label*) +
                                           sizeof(std::string_view) + sizeof(std::uint32_t);


  // A reference cell to the first record made from an array of objects,
  // written before the array is extracted: it holds the ID the array's
  // label would hand out next, and is corrected when records of that label
  // were made in between (a label nested inside itself).
  // 16 bytes: a record as wide as the document stacks one per member. The
  // ID written is read back from the row's text when the array's first
  // record is made, and the array's label is found again by its name.
  struct PendingCell {
    std::size_t cell;      // the cell's index in its row, then its offset in the text
    std::uint32_t member;  // the key node of the array's member
    std::uint32_t order;   // the member's place in its object's key order
  };
  // The ID a pending cell holds, once its row is written.
  std::int64_t pending_id(const PendingCell& cell) const;

  // Scratch space shared by the steps of one import, used as stacks.
  // The scratch stacks grow with the widest record and the deepest nesting:
  // their highest mark counts as held as they pass it, with `beside` bytes
  // held elsewhere for the record or group at hand.
  void hold_scratch(std::size_t beside = 0) {
    const std::size_t held = field_stack_.capacity() * sizeof(FieldSpec) + cells_.held_bytes() +
                             (keys_.capacity() + where_.capacity() + layout_.capacity() + first_names_.capacity()) *
                                 sizeof(std::uint32_t) +
                             pending_.capacity() * sizeof(PendingCell) + offsets_.capacity() * sizeof(std::size_t) +
                             beside;
    if (held <= scratch_held_) return;
    hold(held - scratch_held_);
    scratch_held_ = held;
  }

  // Gives back the room of scratch stacks that a wide record grew and that
  // now hold far less: a record as wide as the document would otherwise
  // keep its stacks' room while the records made after it grow the tables.
  // A record this wide may leave its stacks that large.
  static constexpr std::size_t kWideRecord = 4096;
  void trim_scratch() {
    field_stack_.trim();
    cells_.trim();
    where_.trim();
    layout_.trim();
    offsets_.trim();
    first_names_.trim();
  }

  Growing<FieldSpec>& field_stack() { return field_stack_; }
  // The fields on the field stack from `mark` on.
  std::span<const FieldSpec> fields_from(std::size_t mark) const {
    return {field_stack_.data() + mark, field_stack_.size() - mark};
  }
  CellStack& cells() { return cells_; }
  Growing<std::uint32_t>& keys() { return keys_; }
  Growing<std::uint32_t>& where() { return where_; }
  Growing<PendingCell>& pending() { return pending_; }
  Growing<std::size_t>& offsets() { return offsets_; }

  // The text of every label in label order: its Schema, then its Data when
  // it has rows, each message followed by a line feed.
  std::size_t text_size();
  // Writes text_size() bytes at `out`, then releases the rows; returns the
  // end.
  char* write_text(char* out);

 private:
  void index_fields(Label& label);
  // The number of the field name `name`, kept on first use.
  std::uint32_t keep_field_name(std::string_view name);
  // Room for one more field in the label's run of the field table.
  void make_field_room(Label& label);
  // The label's run, copied first when other labels share it, so that it
  // can be changed.
  Run& own_run(Label& label);
  // A new run for the label holding `fields`, or the run last made for a
  // label when that holds the same fields.
  void first_run(Label& label, std::span<const FieldSpec> fields);
  // Where row `r`'s text ends, before its line feed.
  std::size_t row_end(std::uint32_t r) const {
    return static_cast<std::size_t>(r + 1 < rows_.size() ? rows_[r + 1].start : rows_text_.size()) - 1;
  }
  std::uint32_t append_field(Label& label, const FieldSpec& field);
  void settle_kinds_of(Label& label, std::span<const FieldSpec> fields, const std::uint32_t* where);
  // Both passes over a label's text, counting and writing
  // (serializer/notation.h); the first puts its patches in text order.
  template <class Out>
  void label_text(Out& out, const Label& label);

  Label& entry(std::string_view name);

  // The labels, in blocks that never move, found by name through an open
  // table (linear probing under the keyed hash). A slot holds the label's
  // index and 32 bits of its name's hash, so that a probe reads the label
  // only when those agree: with many labels, each read is a cache miss.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t label;  // index + 1; 0 for an empty slot
  };
  // Field names, found by name through an open table as labels are.
  struct KeptName {
    const char* data;
    std::uint32_t size;
    std::uint32_t tag;  // 32 bits of the name's hash
  };
  NameStore names_;
  std::deque<Label> labels_;
  std::deque<LabelExtra> extras_;
  // The fields of all labels, each label's a run; a run that outgrows its
  // room moves to the end with twice the room.
  Growing<Field> fields_;
  Growing<Run> runs_;
  // The run made last by a label's first fields, and the field names it
  // was asked for, to share with the next label made alike.
  std::uint32_t last_first_run_ = 0;
  Growing<std::uint32_t> first_names_;
  Growing<KeptName> field_names_;
  std::vector<Slot> field_name_table_;
  std::vector<Slot> table_;
  hashing::TextHash hash_;
  std::unordered_map<std::string, std::string, hashing::TextHash, std::equal_to<>> written_fields_;
  Growing<Label*> order_;
  // The rows of all labels, in the order they were added: labels of a row
  // or two (many) share these blocks instead of holding their own.
  GrowingText rows_text_;
  Growing<Row> rows_;
  Growing<FieldSpec> field_stack_;
  CellStack cells_;
  Growing<std::uint32_t> keys_;
  Growing<std::uint32_t> where_;
  Growing<std::uint32_t> layout_;
  Growing<PendingCell> pending_;
  Growing<std::size_t> offsets_;
  std::size_t scratch_held_ = 0;
  std::uint64_t records_placed_ = 0;
};

// Puts the registry's scratch stacks back to where a step found them, also
// when it stops early at the budget.
class ScratchMark {
 public:
  explicit ScratchMark(ImportRegistry& registry)
      : registry_(registry),
        fields_(registry.field_stack().size()),
        cells_(registry.cells().size()),
        keys_(registry.keys().size()),
        where_(registry.where().size()),
        pending_(registry.pending().size()) {}
  ~ScratchMark() {
    registry_.field_stack().truncate(fields_);
    registry_.cells().truncate(cells_);
    registry_.keys().truncate(keys_);
    registry_.where().truncate(where_);
    registry_.pending().truncate(pending_);
  }
  ScratchMark(const ScratchMark&) = delete;
  ScratchMark& operator=(const ScratchMark&) = delete;

  std::size_t fields() const { return fields_; }
  std::size_t cells() const { return cells_; }
  std::size_t keys() const { return keys_; }
  std::size_t where() const { return where_; }
  std::size_t pending() const { return pending_; }

 private:
  ImportRegistry& registry_;
  std::size_t fields_, cells_, keys_, where_, pending_;
};

// Decimal text of a record ID at `out` (room for 24 bytes); returns the end.
char* write_id(char* out, std::int64_t id);

}  // namespace quorvil::json
