#include "json/import_registry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <span>

#include "json/import_names.h"
#include "serializer/notation.h"

namespace quorvil::json {

namespace {

using namespace std::string_view_literals;

// A field as schema text: "name:type|", a reference "name:@name.ID|".
std::size_t field_cost(const FieldSpec& field) {
  return field.kind == ast::TypeKind::Reference ? 2 * std::size_t{field.name_size} + 6
                                                : std::size_t{field.name_size} + 7;
}

// An empty cell is written "_", followed by a separator or line end.
constexpr std::size_t kEmptyCellCost = 2;

// A record ID as a piece of text.
struct IdText {
  std::int64_t id;
  std::size_t size() const {
    char buf[24];
    return static_cast<std::size_t>(write_id(buf, id) - buf);
  }
  char* write(char* out) const { return write_id(out, id); }
};

// The rows' text from `from` to `to`, with the corrected reference cells in
// that stretch written anew.
template <class Out>
void put_patched(Out& out, const GrowingText& text, std::size_t from, std::size_t to,
                 std::span<const ImportRegistry::Patch> patches, std::size_t& next) {
  while (next < patches.size() && patches[next].offset < to) {
    const ImportRegistry::Patch& patch = patches[next++];
    out.append(text.view(from, patch.offset - from));
    out.append(IdText{patch.id});
    from = patch.offset + patch.length;
  }
  out.append(text.view(from, to - from));
}

}  // namespace

char* write_id(char* out, std::int64_t id) { return std::to_chars(out, out + 24, id).ptr; }

std::int64_t ImportRegistry::pending_id(const PendingCell& cell) const {
  // The cell is an ID as written: decimal digits up to a separator or the
  // line end.
  std::int64_t id = 0;
  for (std::size_t at = cell.cell; at < rows_text_.size(); ++at) {
    const char c = rows_text_[at];
    if (c < '0' || c > '9') break;
    id = id * 10 + (c - '0');
  }
  return id;
}

ImportRegistry::Label& ImportRegistry::at(std::string_view label) {
  if (name_as_is(label, NamePlace::Label)) return entry(label);
  std::string written(written_name_size(label, NamePlace::Label), '\0');
  write_name(written.data(), label, NamePlace::Label);
  return entry(written);
}

std::string_view ImportRegistry::field_name(std::string_view key) {
  if (name_as_is(key, NamePlace::Field)) return key;
  auto it = written_fields_.find(key);
  if (it == written_fields_.end()) {
    std::string written(written_name_size(key, NamePlace::Field), '\0');
    hold(kIndexEntryBytes + key.size() + written.size());
    write_name(written.data(), key, NamePlace::Field);
    it = written_fields_.emplace(std::string(key), std::move(written)).first;
  }
  return it->second;
}

std::string_view ImportRegistry::link_field(Label& label) {
  LabelExtra& extra = more(label);
  if (!extra.link_field.empty()) return extra.link_field;
  auto link = [&label](auto& out) { serializer::reference(out, label.name(), "ID"sv); };
  serializer::Count size;
  link(size);
  hold(size.size());
  char* at = names_.room(size.size());
  serializer::Write out(at, true);
  link(out);
  extra.link_field = {at, size.size()};
  return extra.link_field;
}

ImportRegistry::Label& ImportRegistry::entry(std::string_view label) {
  if (table_.empty()) table_.assign(16, Slot{0, 0});
  std::size_t mask = table_.size() - 1;
  const std::uint64_t hash = hash_(label);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  std::size_t i = hash & mask;
  for (; table_[i].label != 0; i = (i + 1) & mask) {
    if (table_[i].tag != tag) continue;
    Label& found = labels_[table_[i].label - 1];
    if (found.name() == label) return found;
  }
  if (labels_.size() >= std::numeric_limits<std::uint32_t>::max() - 1 ||
      label.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  // Past the budget the import stops at its next check; the label is made
  // all the same, since the caller needs one.
  hold(kLabelBytes + label.size());
  Label& made = labels_.emplace_back();
  const std::string_view kept = names_.keep(label);
  made.name_data = kept.data();
  made.name_size = static_cast<std::uint32_t>(kept.size());
  const auto index = static_cast<std::uint32_t>(labels_.size());
  if (labels_.size() * 4 <= table_.size() * 3) {
    table_[i] = {tag, index};
    return made;
  }
  // Three quarters full: twice the room, every label placed anew (the old table is
  // freed first: nothing is read from it).
  const std::size_t size = table_.size() * 2;
  table_ = std::vector<Slot>();
  table_.assign(size, Slot{0, 0});
  mask = table_.size() - 1;
  std::uint32_t number = 0;
  for (const Label& each : labels_) {
    const std::uint64_t each_hash = hash_(each.name());
    std::size_t j = each_hash & mask;
    while (table_[j].label != 0) j = (j + 1) & mask;
    table_[j] = {static_cast<std::uint32_t>(each_hash >> 32), ++number};
  }
  return made;
}

void ImportRegistry::index_fields(Label& label) {
  if (width(label) == 0) return;
  auto& slots = more(label).slots;
  if (!slots.empty()) return;
  hold(width(label) * kIndexEntryBytes);
  const std::span<const Field> schema = fields(label);
  for (std::uint32_t i = 0; i < schema.size(); ++i) {
    const auto [it, made] = slots.try_emplace(name_of(schema[i]));
    if (made) {
      it->second.first = i;
    } else {
      it->second.add(i);
    }
  }
}

std::uint32_t ImportRegistry::keep_field_name(std::string_view name) {
  if (field_name_table_.empty()) field_name_table_.assign(16, Slot{0, 0});
  std::size_t mask = field_name_table_.size() - 1;
  const std::uint64_t hash = hash_(name);
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  std::size_t i = hash & mask;
  for (; field_name_table_[i].label != 0; i = (i + 1) & mask) {
    if (field_name_table_[i].tag != tag) continue;
    const KeptName& found = field_names_[field_name_table_[i].label - 1];
    if (std::string_view(found.data, found.size) == name) return field_name_table_[i].label - 1;
  }
  if (field_names_.size() >= std::numeric_limits<std::uint32_t>::max() - 1 ||
      name.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::bad_alloc();
  }
  hold(kFieldNameBytes + name.size());
  hold_room(field_names_, 1);
  const std::string_view kept = names_.keep(name);
  field_names_.push_back({kept.data(), static_cast<std::uint32_t>(kept.size()), tag});
  const auto number = static_cast<std::uint32_t>(field_names_.size());
  if (field_names_.size() * 4 <= field_name_table_.size() * 3) {
    field_name_table_[i] = {tag, number};
    return number - 1;
  }
  // Three quarters full: twice the room, every name placed anew from its kept tag
  // and hash (the old table is freed first).
  const std::size_t size = field_name_table_.size() * 2;
  field_name_table_ = std::vector<Slot>();
  field_name_table_.assign(size, Slot{0, 0});
  mask = size - 1;
  for (std::uint32_t n = 0; n < field_names_.size(); ++n) {
    const KeptName& each = field_names_[n];
    std::size_t j = hash_(std::string_view(each.data, each.size)) & mask;
    while (field_name_table_[j].label != 0) j = (j + 1) & mask;
    field_name_table_[j] = {each.tag, n + 1};
  }
  return number - 1;
}

ImportRegistry::Run& ImportRegistry::own_run(Label& label) {
  Run& shared = runs_[label.run - 1];
  if (shared.users == 1) return shared;
  // Another label keeps the run as it is: this one moves to a copy at the
  // table's end, with room for one more field.
  const Run copy{static_cast<std::uint32_t>(fields_.size()), shared.count, shared.count + 1, shared.from_null, 1};
  if (std::size_t{copy.at} + copy.room > std::numeric_limits<std::uint32_t>::max() ||
      runs_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::bad_alloc();
  }
  hold_room(fields_, copy.room);
  hold_room(runs_, 1);
  --shared.users;
  const std::uint32_t from = shared.at;
  Field* moved = fields_.extend(copy.room);
  if (copy.count != 0) std::memcpy(moved, fields_.data() + from, copy.count * sizeof(Field));
  runs_.push_back(copy);
  label.run = static_cast<std::uint32_t>(runs_.size());
  return runs_.back();
}

void ImportRegistry::make_field_room(Label& label) {
  Run& run = own_run(label);
  if (run.count < run.room) return;
  const std::size_t end = static_cast<std::size_t>(run.at) + run.room;
  // The run at the table's end grows in place; another moves there with
  // twice the room, leaving its old room unused.
  const bool at_end = run.room != 0 && end == fields_.size();
  const std::size_t room = run.room == 0 ? 1 : (at_end ? run.room + 1 : 2 * run.room);
  const std::size_t from = at_end ? run.at : fields_.size();
  if (from + room > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  hold_room(fields_, at_end ? room - run.room : room);
  if (at_end) {
    fields_.extend(room - run.room);
  } else {
    Field* moved = fields_.extend(room);
    if (run.count != 0) std::memcpy(moved, fields_.data() + run.at, run.count * sizeof(Field));
  }
  run.at = static_cast<std::uint32_t>(from);
  run.room = static_cast<std::uint32_t>(room);
}

std::uint32_t ImportRegistry::append_field(Label& label, const FieldSpec& field) {
  // The field's text in the schema and the empty cells it adds to the rows
  // already written; its name as held (the field itself with its room).
  charge(field_cost(field) + label.row_count * kEmptyCellCost);
  const std::uint32_t name = keep_field_name(field.name());
  make_field_room(label);
  Run& run = runs_[label.run - 1];
  const std::uint32_t position = run.count;
  fields_[run.at + position] = {name, field.kind, field.from_null};
  ++run.count;
  if (label.row_count != 0) label.short_rows = 1;
  if (field.from_null) ++run.from_null;
  return position;
}

void ImportRegistry::settle_kinds_of(Label& label, std::span<const FieldSpec> fields, const std::uint32_t* where) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& field = fields[i];
    if (field.from_null) continue;
    const std::size_t position = where != nullptr ? where[i] : i;
    if (!fields_[runs_[label.run - 1].at + position].from_null) continue;
    Run& run = own_run(label);
    Field& schema = fields_[run.at + position];
    const std::size_t before = field_cost({name_of(schema), schema.kind});
    const std::size_t after = field_cost(field);
    if (after > before) charge(after - before);
    schema.kind = field.kind;
    schema.from_null = false;
    if (--run.from_null == 0) return;
  }
}

void ImportRegistry::first_run(Label& label, std::span<const FieldSpec> fields) {
  // The fields' texts and their names as held, as each is appended.
  first_names_.clear();
  std::uint32_t* names = first_names_.extend(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    charge(field_cost(fields[i]));
    names[i] = keep_field_name(fields[i].name());
  }
  if (last_first_run_ != 0) {
    Run& last = runs_[last_first_run_ - 1];
    const Field* kept = fields_.data() + last.at;
    bool same = last.count == fields.size();
    for (std::size_t i = 0; same && i < fields.size(); ++i) {
      same = kept[i].name == names[i] && kept[i].kind == fields[i].kind && kept[i].from_null == fields[i].from_null;
    }
    if (same) {
      ++last.users;
      label.run = last_first_run_;
      first_names_.clear();
      return;
    }
  }
  // A label's first fields are given at once: their room is made for all.
  if (fields_.size() + fields.size() > std::numeric_limits<std::uint32_t>::max() ||
      runs_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::bad_alloc();
  }
  hold_room(fields_, fields.size());
  hold_room(runs_, 1);
  Run run{static_cast<std::uint32_t>(fields_.size()), static_cast<std::uint32_t>(fields.size()),
          static_cast<std::uint32_t>(fields.size()), 0, 1};
  Field* made = fields_.extend(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    made[i] = {names[i], fields[i].kind, fields[i].from_null};
    if (fields[i].from_null) ++run.from_null;
  }
  runs_.push_back(run);
  label.run = static_cast<std::uint32_t>(runs_.size());
  last_first_run_ = label.run;
  first_names_.clear();
}

bool ImportRegistry::place(Label& label, std::span<const FieldSpec> fields, Growing<std::uint32_t>& where) {
  if (!label.has_schema()) {
    hold_room(order_, 1);
    order_.push_back(&label);
    charge(label.name_size + 16);
    first_run(label, fields);
    return true;
  }
  const std::span<const Field> schema = this->fields(label);
  if (fields.size() <= schema.size() &&
      std::equal(fields.begin(), fields.end(), schema.begin(),
                 [this](const FieldSpec& f, const Field& s) { return f.name() == name_of(s); })) {
    settle_kinds(label, fields, nullptr);
    return true;
  }

  index_fields(label);
  auto& by_name = more(label).slots;
  const std::uint64_t record = ++records_placed_;
  for (const FieldSpec& field : fields) {
    auto it = by_name.find(field.name());
    if (it == by_name.end()) {
      // The new field's name as kept by the registry keys its entry.
      const std::uint32_t position = append_field(label, field);
      hold(kIndexEntryBytes);
      it = by_name.emplace(name_of(fields_[runs_[label.run - 1].at + position]), Slots{}).first;
      it->second.first = position;
      it->second.record = record;
    }
    Slots& slots = it->second;
    if (slots.record != record) {
      slots.record = record;
      slots.seen = 0;
    }
    if (slots.seen == slots.count()) slots.add(append_field(label, field));
    where.push_back(slots[slots.seen++]);
  }
  settle_kinds(label, fields, where.data() + where.size() - fields.size());
  return false;
}

void ImportRegistry::add_row(Label& label, const CellStack& cells, std::size_t first, std::size_t count,
                             const std::uint32_t* where, std::size_t* offsets) {
  // The cell under the first field opens the row's line.
  const std::size_t opening =
      where == nullptr ? 0 : static_cast<std::size_t>(std::find(where, where + count, 0u) - where);
  // The cells as written: one the parser would misread is a literal.
  serializer::Count size;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view cell = cells.cell(first + i);
    if (cells.plain(first + i)) {
      size.plain_cell(cell);
    } else {
      size.cell(cell, i == opening);
    }
  }
  const std::size_t width = this->width(label);
  // Cell i goes to position layout[i]; with `where`, every field gets a cell.
  const std::size_t written = where != nullptr ? width : count;
  const std::size_t room = size.size() + 2 * written + 1;
  // The row's text is written, and held until the end: the rows' blocks
  // count as held by the room they take as they grow.
  charge(row_cost(count, size.size(), width));
  hold_room(rows_text_, room);
  hold_room(rows_, 1);
  hold_scratch();
  // Past the budget the import fails whatever else it does: nothing more
  // is written.
  if (exhausted()) return;

  GrowingText& text = rows_text_;
  const std::size_t start = text.size();
  char* const at = text.room(room);
  char* const base = text.data();
  // When no cell is a literal, every cell is copied as it is.
  serializer::Write out(at, size.cells_as_is());
  auto write_cell = [&](std::size_t i) {
    if (offsets != nullptr) offsets[i] = static_cast<std::size_t>(out.end() - base);
    out.cell(cells.cell(first + i), i == opening);
  };
  if (where == nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) serializer::separator(out);
      write_cell(i);
    }
  } else {
    // Which cell each field takes; fields without one are empty.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    layout_.clear();
    std::uint32_t* by_field = layout_.extend(width);
    std::fill(by_field, by_field + width, kNone);
    for (std::size_t i = 0; i < count; ++i) by_field[where[i]] = static_cast<std::uint32_t>(i);
    for (std::size_t f = 0; f < width; ++f) {
      if (f > 0) serializer::separator(out);
      if (by_field[f] == kNone) {
        serializer::empty_cell(out);
      } else {
        write_cell(by_field[f]);
      }
    }
  }
  // Rows are numbered in 32 bits (a document has fewer objects than its
  // tape has nodes); the last number stands for none.
  if (rows_.size() >= kMaxRows) throw std::bad_alloc();
  const auto row = static_cast<std::uint32_t>(rows_.size());
  const auto cells_written = static_cast<std::uint32_t>(written);
  // The new row closes the label's ring: its next is the first row.
  if (label.row_count == 0) {
    rows_.push_back({start, cells_written, row});
  } else {
    rows_.push_back({start, cells_written, rows_[label.last_row].next});
    rows_[label.last_row].next = row;
  }
  label.last_row = row;
  ++label.row_count;
  if (cells_written < width) label.short_rows = 1;
  serializer::line_end(out);
  text.commit(out.end());
  layout_.clear();
}

template <class Out>
void ImportRegistry::label_text(Out& out, const Label& label) {
  serializer::schema_header(out, label.name());
  // A reference names the ID field of the label made from the field's name.
  const std::span<const Field> schema = fields(label);
  serializer::joined(out, schema.size(), [this, &schema](Out& o, std::size_t i) {
    const Field& field = schema[i];
    const std::string_view name = name_of(field);
    serializer::typed_name(o, name, [&field, name](Out& to) {
      serializer::type(to, field.kind, WrittenName{name, NamePlace::Label}, "ID"sv);
    });
  });
  serializer::line_end(out);
  serializer::line_end(out);
  if (label.row_count == 0) return;

  serializer::data_header(out);
  const std::size_t width = this->width(label);
  std::span<Patch> patches;
  if (label.extra != 0) patches = extras_[label.extra - 1].patches;
  const std::uint32_t first_row = rows_[label.last_row].next;
  // The rows of the label in order, the first one's `next` after the last.
  auto each_row = [&](auto&& visit) {
    std::uint32_t r = first_row;
    for (std::uint32_t i = 0; i < label.row_count; ++i, r = rows_[r].next) visit(r);
  };
  if (!label.short_rows && patches.empty()) {
    // Rows that follow each other in the text are copied in one piece (all
    // of them, when the label's rows were added without others between).
    std::size_t from = rows_[first_row].start;
    std::size_t to = from;
    each_row([&](std::uint32_t r) {
      const std::size_t start = rows_[r].start;
      if (start != to) {
        out.append(rows_text_.view(from, to - from));
        from = start;
      }
      to = row_end(r) + 1;
    });
    out.append(rows_text_.view(from, to - from));
  } else {
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    std::size_t next_patch = 0;
    each_row([&](std::uint32_t r) {
      const Row& row = rows_[r];
      put_patched(out, rows_text_, row.start, row_end(r), patches, next_patch);
      // The fields added to the schema after the row was written.
      for (std::size_t i = row.cells; i < width; ++i) {
        serializer::separator(out);
        serializer::empty_cell(out);
      }
      serializer::line_end(out);
    });
  }
  serializer::line_end(out);
}

std::size_t ImportRegistry::text_size() {
  serializer::Count count;
  for (const Label* label : order_) label_text(count, *label);
  return count.size();
}

char* ImportRegistry::write_text(char* out) {
  serializer::Write to(out, true);
  for (Label* label : order_) {
    label_text(to, *label);
    if (label->extra != 0) extras_[label->extra - 1] = LabelExtra();
  }
  rows_text_.release();
  rows_.release();
  return to.end();
}

}  // namespace quorvil::json
