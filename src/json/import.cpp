#include "json/import.h"

#include <span>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "json/import_cells.h"
#include "json/import_fields.h"
#include "json/import_group.h"
#include "json/import_names.h"
#include "json/import_nested.h"
#include "json/import_registry.h"
#include "json_codec/tape_members.h"
#include "json_codec/tape_reader.h"
#include "json_codec/tape_text.h"
#include "serializer/notation.h"

namespace quorvil::json {

namespace {

using namespace std::string_view_literals;

// An object's key nodes in key order, kept for several lookups.
struct SortedObject {
  const Tape& tape;
  std::vector<std::uint32_t> keys;

  SortedObject(const Tape& t, std::uint32_t object) : tape(t) {
    if (!t.is_object(object)) return;
    Growing<std::uint32_t> scratch;
    const std::size_t count = sorted_members(t, object, scratch);
    keys.assign(scratch.data(), scratch.data() + count);
  }
  // The value of member `key`, or 0 when absent.
  std::uint32_t value(std::string_view key) const {
    const std::uint32_t found = find_member(tape, keys, key);
    return found != 0 ? found + 1 : 0;
  }
};

void write_id_text(GrowingText& out, std::int64_t id) { out.commit(write_id(out.room(24), id)); }

void import_call(GrowingText& text, const Tape& tape, std::uint32_t call) {
  const SortedObject object(tape, call);
  serializer::Append out(text);
  const std::uint32_t function = object.value("function");
  serializer::call_header(out, function != 0 && tape.is_string(function) ? tape.text(function) : "Unknown"sv);
  const std::uint32_t arguments = object.value("arguments");
  if (arguments != 0 && tape.is_object(arguments)) {
    KeyScratch keys;
    const std::size_t count = sorted_members(tape, arguments, keys);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t key = keys[i];
      serializer::argument(out, serializer::ArgumentKey{tape.text(key)},
                           [&](GrowingText& raw) { append_cell_text(raw, tape, key + 1, keys); });
    }
  }
  serializer::line_end(out);
}

struct ResultColumn {
  std::string_view name;
  ImportRegistry::Label* label = nullptr;  // once a nested value needs it
};

// One result row: a cell per output column, its member found by name in
// the element. Returns what the row takes as text.
std::size_t import_result_row(serializer::Append& out, const Tape& tape, std::uint32_t element,
                              std::vector<ResultColumn>& columns, const ArrayFields& outputs, ElementShape& shape,
                              ImportRegistry& registry) {
  const ScratchMark mark(registry);
  // The element's key nodes stay on the key stack, which nested records grow
  // (and may move): they are read through it each time.
  Growing<std::uint32_t>& keys = registry.keys();
  const std::size_t count = members_in_text_order(tape, element, keys);
  shape.match(tape, {keys.data() + mark.keys(), count}, {}, outputs);
  std::size_t cost = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) serializer::separator(out);
    const std::size_t start = out.size();
    ResultColumn& column = columns[i];
    const std::uint32_t ordinal = shape.field_ordinal(i);
    const std::uint32_t value = ordinal != ElementShape::kNone ? keys[mark.keys() + ordinal] + 1 : 0;
    if (value != 0 && (tape.is_object(value) || tape.is_object_array(value))) {
      if (column.label == nullptr) column.label = &registry.at(column.name);
      // The ID of the record, or of the first record of the array.
      out.plain_cell([&](GrowingText& raw) {
        if (tape.is_object(value)) {
          write_id_text(raw, extract_nested_record(registry, *column.label, tape, value, nullptr, 1));
          return;
        }
        bool first = true;
        const std::uint32_t items = tape.count(value);
        std::uint32_t item = value + 1;
        for (std::uint32_t k = 0; k < items; ++k, item = tape.end(item)) {
          if (!tape.is_object(item)) continue;
          const std::int64_t id = extract_nested_record(registry, *column.label, tape, item, nullptr, 1);
          if (first) write_id_text(raw, id);
          first = false;
        }
      });
    } else if (value != 0) {
      out.cell([&](GrowingText& raw) { append_cell_text(raw, tape, value, keys); }, i == 0);
    } else {
      serializer::empty_cell(out);
    }
    cost += out.size() - start + 1;
  }
  serializer::line_end(out);
  return cost;
}

// The output columns and the rows of a result's data (an array with at
// least one element). The columns are collected over the object elements;
// an element that is no object gives a record without cells.
void import_result_data(serializer::Append& out, const Tape& tape, std::uint32_t data, ImportRegistry& registry) {
  const ArrayFields outputs(tape, data, false, registry.keys());
  std::vector<ResultColumn> columns;
  columns.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) columns.push_back({outputs.name(i)});
  serializer::joined(out, columns.size(), [&outputs](serializer::Append& o, std::size_t i) {
    const CollectedField& field = outputs.field(i);
    const std::string_view field_name = outputs.name(i);
    const WrittenName name{field_name, i == 0 ? NamePlace::FirstOutput : NamePlace::Field};
    // A reference names the ID field of the label made from the name.
    serializer::typed_name(o, name, [&field, field_name](serializer::Append& to) {
      serializer::type(to, field.kind, WrittenName{field_name, NamePlace::Label}, "ID"sv);
    });
  });
  serializer::list_close(out);
  // Every row takes at least an empty cell per column: data too wide for
  // the budget stops before its rows are written.
  if (!registry.affordable(ImportRegistry::least_rows_cost(outputs.objects(), columns.size()))) return;
  ElementShape shape;
  const std::uint32_t items = tape.count(data);
  std::uint32_t item = data + 1;
  for (std::uint32_t k = 0; k < items; ++k, item = tape.end(item)) {
    if (tape.is_object(item) && !columns.empty()) {
      // The row is written, and held here until the end.
      const std::size_t row = import_result_row(out, tape, item, columns, outputs, shape, registry);
      if (!registry.charge(row) || !registry.hold(row)) return;
    } else {
      serializer::line_end(out);
    }
  }
}

void import_result(GrowingText& text, const Tape& tape, std::uint32_t result, ImportRegistry& registry) {
  const SortedObject object(tape, result);
  const std::uint32_t status = object.value("status");
  const bool error = status != 0 && tape.is_string(status) && ast::status_from_text(tape.text(status)) == ast::ResultStatus::Error;
  const std::uint32_t message = object.value("error");
  const std::uint32_t data = object.value("data");

  serializer::Append out(text);
  serializer::result_open(out);
  if (data != 0 && tape.is_array(data) && tape.count(data) != 0) {
    import_result_data(out, tape, data, registry);
  } else {
    serializer::list_close(out);
  }
  std::string_view error_text;
  if (message != 0 && tape.is_string(message)) error_text = tape.text(message);
  serializer::result_status(out, error ? ast::ResultStatus::Error : ast::ResultStatus::Success,
                            message != 0 && tape.is_string(message) ? &error_text : nullptr);
  serializer::line_end(out);
}

// Arrays of objects inside one top-level object become groups keyed by the
// top-level member; its other members are not imported.
void import_inner_groups(ImportRegistry& registry, const Tape& tape, std::uint32_t inner, std::string_view group_key,
                         const RootScalars& scalars) {
  const SortedObject object(tape, inner);
  for (std::uint32_t key : object.keys) {
    if (tape.is_object_array(key + 1)) {
      import_record_group(registry, tape.text(key), tape, key + 1, group_key, scalars);
    }
  }
}

void import_data(const Tape& tape, const SortedObject& root, ImportRegistry& registry) {
  const RootScalars scalars(tape, root.keys.data(), root.keys.size());
  // The root's scalars are held while every group is imported.
  registry.hold(scalars.held_bytes());
  for (std::uint32_t key : root.keys) {
    if (registry.exhausted()) return;
    const std::uint32_t value = key + 1;
    const std::string_view name = tape.text(key);
    if (tape.is_object(value)) {
      import_inner_groups(registry, tape, value, name, scalars);
    } else if (tape.is_string(value)) {
      // A string may carry a JSON object as text; anything else it holds is
      // passed over.
      const std::string_view text = tape.text(value);
      Tape inner(text);
      if (read_tape(text, inner) && inner.is_object(0)) {
        import_inner_groups(registry, inner, 0, name, scalars);
      }
    } else if (tape.is_object_array(value)) {
      import_record_group(registry, name, tape, value, name, scalars);
    }
  }

  // A manifest (apiVersion and kind) also becomes one record of its kind,
  // after all groups: its spec, or the whole root when there is no spec object.
  if (root.value("apiVersion") != 0) {
    if (const std::uint32_t kind = root.value("kind")) {
      const std::string_view label = tape.is_string(kind) ? tape.text(kind) : "root"sv;
      const std::uint32_t spec = root.value("spec");
      const std::uint32_t source = spec != 0 && tape.is_object(spec) ? spec : 0;
      extract_nested_record(registry, registry.at(label), tape, source, nullptr, 1);
    }
  }
}

}  // namespace

namespace {

std::size_t per_input_byte(std::size_t input_bytes, std::size_t per_byte) {
  constexpr std::size_t kMax = ImportRegistry::kUnbounded;
  if (input_bytes > (kMax - kImportBaseBytes) / per_byte) return kMax;
  return input_bytes * per_byte + kImportBaseBytes;
}

}  // namespace

std::size_t import_budget(std::size_t input_bytes) { return per_input_byte(input_bytes, kImportBytesPerInputByte); }

std::size_t import_hold_limit(std::size_t input_bytes) {
  return per_input_byte(input_bytes, kImportHeldBytesPerInputByte);
}

ImportedText::ImportedText() = default;
ImportedText::~ImportedText() = default;
ImportedText::ImportedText(ImportedText&&) noexcept = default;
ImportedText& ImportedText::operator=(ImportedText&&) noexcept = default;

std::size_t ImportedText::size() const { return head_.size() + (registry_ ? registry_->text_size() : 0); }

char* ImportedText::write(char* out) {
  if (!head_.empty()) std::memcpy(out, head_.data(), head_.size());
  out += head_.size();
  head_.release();
  if (registry_) out = registry_->write_text(out);
  registry_.reset();
  return out;
}

Result<ImportedText, Error> import_document(const Tape& document, std::size_t budget, std::size_t hold_limit) {
  ImportedText text;
  if (document.size() == 0 || !document.is_object(0) || document.count(0) == 0) return text;
  const SortedObject root(document, 0);

  if (const std::uint32_t call = root.value("call")) {
    import_call(text.head_, document, call);
    return text;
  }
  text.registry_ = std::make_unique<ImportRegistry>(budget, hold_limit);
  ImportRegistry& registry = *text.registry_;
  // The tape is held while the registry fills.
  registry.hold(document.held_bytes());
  if (const std::uint32_t result = root.value("result")) {
    import_result(text.head_, document, result, registry);
  } else {
    import_data(document, root, registry);
  }
  if (registry.over_hold_limit()) {
    return fail(Error{ErrorCode::ImportTooLarge,
                      "Document too large to import: the import would hold more than " +
                          std::to_string(hold_limit) + " bytes of memory",
                      std::nullopt});
  }
  if (registry.exhausted()) {
    return fail(Error{ErrorCode::ImportTooLarge,
                      "Document too large to import: the notation would exceed " + std::to_string(budget) + " bytes",
                      std::nullopt});
  }
  return text;
}

}  // namespace quorvil::json
