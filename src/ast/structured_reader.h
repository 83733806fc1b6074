#pragma once
// Reads one message from its structured form, whatever the encoding: the
// record descriptions of ast/structured_form.h say which keys a record has
// and which may be missing; an adapter says how one value of the encoding is
// taken apart. The reader keeps what is the same in every encoding: fields
// matched by key, keys that name no field skipped unread, a repeated key and
// a missing required field reported (the first missing one in declared
// order), variants looked up by name.
//
// The first error met ends the read: the adapter records its text and every
// step returns false. The shape of a message is fixed, so the depth of the
// read is bounded whatever the input holds.
//
// An adapter provides:
//   Value                    a cheap handle to one input value; a null handle
//                            stands for "no payload" in tag()
//   fail(text)               records the error text; returns false
//   string(v, std::string&)  a string
//   string(v, std::string_view&)  a string as a view of the input, valid as
//                            long as the input the adapter reads
//   is_null(v)               true for the encoding's null (an absent optional)
//   boolean(v, bool&), int32(v, std::int32_t&)
//   list(v, reserve, each)   checks v is a list, calls reserve(n) when it
//                            knows how many items it holds, then each(item)
//                            per item until one fails
//   pair(v, first, second)       an argument pair of two strings
//   reference(v, label, field)   the payload of Reference: two strings
//   unit_payload(v)          the value under a unit variant's key
//   tag(v, EnumShape, each)  an enum value: calls each(name, payload), the
//                            payload a null handle for the bare-name form
//   record(v, RecordShape, each)  a record: calls each(i, value) per field
//                            given, i being RecordShape::kNone for a key that
//                            names no field

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ast/message.h"
#include "ast/read_errors.h"
#include "ast/structured_form.h"

namespace quorvil::ast {

template <typename Adapter>
class StructuredReader {
 public:
  using Value = typename Adapter::Value;

  explicit StructuredReader(Adapter& adapter) : a_(adapter) {}

  bool read(Value v, std::string& out) { return a_.string(v, out); }

  // Null (like a missing key, handled by the record) is absent.
  bool read(Value v, std::optional<std::string>& out) {
    if (a_.is_null(v)) {
      out.reset();
      return true;
    }
    return a_.string(v, out.emplace());
  }

  bool read(Value v, bool& out) { return a_.boolean(v, out); }

  bool read(Value v, std::int32_t& out) { return a_.int32(v, out); }

  template <typename T>
  bool read(Value v, std::vector<T>& out) {
    out.clear();
    return a_.list(
        v, [&](std::size_t n) { out.reserve(n); }, [&](Value item) { return read(item, out.emplace_back()); });
  }

  // Records kept as views, read by the same steps as a vector of Record.
  bool read(Value v, CellRows& out) {
    out.clear();
    return a_.list(v, [&](std::size_t n) { out.reserve(n); }, [&](Value row) {
      const bool ok = a_.list(row, [](std::size_t) {}, [&](Value cell) {
        std::string_view text;
        if (!a_.string(cell, text)) return false;
        out.add(text);
        return true;
      });
      out.end_row();
      return ok;
    });
  }

  bool read(Value v, Argument& out) { return a_.pair(v, out.first, out.second); }

  bool read(Value v, DslType& out) {
    return a_.tag(v, form::kType, [&](std::string_view name, Value payload) {
      std::size_t i = 0;
      if (!variant(name, form::kType, i)) return false;
      out = DslType::of(static_cast<TypeKind>(i));
      if (out.kind != TypeKind::Reference) return !payload || a_.unit_payload(payload);
      if (!payload) return a_.fail(read_errors::reference_as_unit_variant());
      return a_.reference(payload, out.label, out.field);
    });
  }

  bool read(Value v, ResultStatus& out) {
    return a_.tag(v, form::kStatus, [&](std::string_view name, Value payload) {
      std::size_t i = 0;
      if (!variant(name, form::kStatus, i)) return false;
      out = static_cast<ResultStatus>(i);
      return !payload || a_.unit_payload(payload);
    });
  }

  // A single-key object naming the variant, whose value is the record.
  template <class Rows>
  bool read(Value v, BasicAgentMessage<Rows>& out) {
    return a_.tag(v, form::kMessage, [&](std::string_view name, Value payload) {
      std::size_t i = 0;
      if (!variant(name, form::kMessage, i)) return false;
      if (!payload) return a_.fail(read_errors::message_as_unit_variant());
      return with_alternative(out, i, [&](auto& block) { return read(payload, block); });
    });
  }

  template <typename T>
    requires form::is_record<T>
  bool read(Value v, T& out) {
    constexpr const form::RecordShape& shape = form::shape_of<T>;
    std::uint32_t seen = 0;
    const bool ok = a_.record(v, shape, [&](std::size_t i, Value value) {
      if (i == form::RecordShape::kNone) return true;  // not a field: skipped unread
      if ((seen >> i) & 1u) return a_.fail(read_errors::duplicate_field(form::text(shape.keys[i])));
      seen |= 1u << i;
      return form::with_field<T>(i, [&](const auto& f) { return read(value, out.*f.member); });
    });
    if (!ok) return false;
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
      if (!((seen >> i) & 1u) && !shape.optional(i)) {
        return a_.fail(read_errors::missing_field(form::text(shape.keys[i])));
      }
    }
    return true;
  }

 private:
  // The variant's position among the enum's variants, or false with
  // "unknown variant".
  bool variant(std::string_view name, const form::EnumShape& shape, std::size_t& i) {
    i = shape.index_of(name);
    return i < shape.variants.size() || a_.fail(read_errors::unknown_variant(name, shape));
  }

  // Makes alternative i of the message the current one and reads into it.
  template <typename Message, typename Each>
  static bool with_alternative(Message& out, std::size_t i, Each&& each) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      (void)((i == I ? (ok = each(out.template emplace<I>()), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<std::variant_size_v<Message>>{});
  }

  Adapter& a_;
};

}  // namespace quorvil::ast
