#pragma once
// The structured form of messages, described once: the words it uses (keys
// and variant names), the variant names of each enum in alternative order,
// and for each record its fields in declared order with the member each one
// reaches. The JSON and Python writers and the generic reader
// (ast/structured_reader.h) walk these descriptions; adding a field to a
// record is one line here besides the member itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "ast/message.h"

namespace quorvil::ast::form {

// Every key and variant name of the structured form.
enum class Word : std::uint8_t {
  // AgentMessage variants, in variant order.
  Schema, Data, Functions, Call, Result,
  // Record fields.
  id, label, fields, name, field_type, schema_label, records, functions, description, inputs,
  outputs, param_type, required, function_name, arguments, output_schema, status, error_message,
  // DslType variants, in variant order.
  Int, Str, Float, Any, Reference,
  // ResultStatus variants, in variant order.
  Success, Error,
  Count
};

inline constexpr std::size_t kWordCount = static_cast<std::size_t>(Word::Count);

namespace detail {

struct Spelling {
  Word word;
  std::string_view text;
};

// Each word beside its text, so that the check below can see that the two
// lists agree entry by entry, not only in length.
inline constexpr Spelling kSpellings[] = {
    {Word::Schema, "Schema"},
    {Word::Data, "Data"},
    {Word::Functions, "Functions"},
    {Word::Call, "Call"},
    {Word::Result, "Result"},
    {Word::id, "id"},
    {Word::label, "label"},
    {Word::fields, "fields"},
    {Word::name, "name"},
    {Word::field_type, "field_type"},
    {Word::schema_label, "schema_label"},
    {Word::records, "records"},
    {Word::functions, "functions"},
    {Word::description, "description"},
    {Word::inputs, "inputs"},
    {Word::outputs, "outputs"},
    {Word::param_type, "param_type"},
    {Word::required, "required"},
    {Word::function_name, "function_name"},
    {Word::arguments, "arguments"},
    {Word::output_schema, "output_schema"},
    {Word::status, "status"},
    {Word::error_message, "error_message"},
    {Word::Int, "Int"},
    {Word::Str, "Str"},
    {Word::Float, "Float"},
    {Word::Any, "Any"},
    {Word::Reference, "Reference"},
    {Word::Success, "Success"},
    {Word::Error, "Error"},
};

constexpr bool spellings_in_word_order() {
  if (std::size(kSpellings) != kWordCount) return false;
  for (std::size_t i = 0; i < kWordCount; ++i) {
    if (kSpellings[i].word != static_cast<Word>(i) || kSpellings[i].text.empty()) return false;
  }
  return true;
}
static_assert(spellings_in_word_order(), "kSpellings must list every Word once, in enum order");

}  // namespace detail

constexpr std::string_view text(Word word) {
  return detail::kSpellings[static_cast<std::size_t>(word)].text;
}

// ---- Enums: the variant names, in alternative order, and the enum's name.

struct EnumShape {
  std::string_view name;         // e.g. "DslType"
  std::span<const Word> variants;

  // The variant's position, or variants.size() for a name that is none.
  constexpr std::size_t index_of(std::string_view variant) const {
    std::size_t i = 0;
    while (i < variants.size() && text(variants[i]) != variant) ++i;
    return i;
  }
};

inline constexpr Word kMessageVariants[] = {Word::Schema, Word::Data, Word::Functions, Word::Call,
                                            Word::Result};
inline constexpr Word kTypeVariants[] = {Word::Int, Word::Str, Word::Float, Word::Any,
                                         Word::Reference};
inline constexpr Word kStatusVariants[] = {Word::Success, Word::Error};

inline constexpr EnumShape kMessage{"AgentMessage", kMessageVariants};
inline constexpr EnumShape kType{"DslType", kTypeVariants};
inline constexpr EnumShape kStatus{"ResultStatus", kStatusVariants};

static_assert(std::size(kMessageVariants) == std::variant_size_v<AgentMessage>);
static_assert(std::size(kTypeVariants) == static_cast<std::size_t>(TypeKind::Reference) + 1);
static_assert(std::size(kStatusVariants) == static_cast<std::size_t>(ResultStatus::Error) + 1);

// The variant name under which a message carries a Block.
template <typename Block>
constexpr Word message_variant() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t found = 0;
    ((found = std::is_same_v<Block, std::variant_alternative_t<I, AgentMessage>> ? I : found), ...);
    return kMessageVariants[found];
  }(std::make_index_sequence<std::variant_size_v<AgentMessage>>{});
}

// ---- Records.

template <typename Owner, typename Member>
struct Field {
  Word key;
  Member Owner::*member;
  // An optional string may be missing or null when read, and is written as
  // null when absent; every other field is required.
  static constexpr bool optional = std::is_same_v<Member, std::optional<std::string>>;
};

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(Word key, Member Owner::*member) {
  return {key, member};
}

// The description of each record of the model: Description<T>::name and
// Description<T>::fields.
template <typename T>
struct Description;

template <>
struct Description<SchemaField> {
  static constexpr std::string_view name = "SchemaField";
  static constexpr std::tuple fields{field(Word::name, &SchemaField::name),
                                     field(Word::field_type, &SchemaField::field_type)};
};

template <>
struct Description<FunctionParam> {
  static constexpr std::string_view name = "FunctionParam";
  static constexpr std::tuple fields{field(Word::name, &FunctionParam::name),
                                     field(Word::param_type, &FunctionParam::param_type),
                                     field(Word::required, &FunctionParam::required)};
};

template <>
struct Description<FunctionDef> {
  static constexpr std::string_view name = "FunctionDef";
  static constexpr std::tuple fields{field(Word::name, &FunctionDef::name),
                                     field(Word::description, &FunctionDef::description),
                                     field(Word::inputs, &FunctionDef::inputs),
                                     field(Word::outputs, &FunctionDef::outputs)};
};

template <>
struct Description<SchemaBlock> {
  static constexpr std::string_view name = "SchemaBlock";
  static constexpr std::tuple fields{field(Word::id, &SchemaBlock::id),
                                     field(Word::label, &SchemaBlock::label),
                                     field(Word::fields, &SchemaBlock::fields)};
};

template <class Rows>
struct Description<BasicDataBlock<Rows>> {
  using Block = BasicDataBlock<Rows>;
  static constexpr std::string_view name = "DataBlock";
  static constexpr std::tuple fields{field(Word::schema_label, &Block::schema_label),
                                     field(Word::records, &Block::records)};
};

template <>
struct Description<FunctionsBlock> {
  static constexpr std::string_view name = "FunctionsBlock";
  static constexpr std::tuple fields{field(Word::functions, &FunctionsBlock::functions)};
};

template <>
struct Description<CallBlock> {
  static constexpr std::string_view name = "CallBlock";
  static constexpr std::tuple fields{field(Word::function_name, &CallBlock::function_name),
                                     field(Word::arguments, &CallBlock::arguments)};
};

template <class Rows>
struct Description<BasicResultBlock<Rows>> {
  using Block = BasicResultBlock<Rows>;
  static constexpr std::string_view name = "ResultBlock";
  static constexpr std::tuple fields{field(Word::output_schema, &Block::output_schema),
                                     field(Word::records, &Block::records),
                                     field(Word::status, &Block::status),
                                     field(Word::error_message, &Block::error_message)};
};

template <typename T, typename = void>
inline constexpr bool is_record = false;
template <typename T>
inline constexpr bool is_record<T, std::void_t<decltype(Description<T>::fields)>> = true;

template <typename T>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_const_t<decltype(Description<T>::fields)>>;

// The record's keys and which may be missing, as plain data for the readers.
struct RecordShape {
  std::string_view name;
  std::span<const Word> keys;
  std::uint32_t optional_mask;  // bit i: field i may be missing

  static constexpr std::size_t kNone = ~std::size_t{0};

  // The field's position, or kNone for a key that names no field.
  constexpr std::size_t index_of(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (text(keys[i]) == key) return i;
    }
    return kNone;
  }
  constexpr bool optional(std::size_t i) const { return (optional_mask >> i) & 1u; }
};

namespace detail {

template <typename T>
constexpr auto keys_of() {
  return std::apply([](const auto&... f) { return std::array<Word, sizeof...(f)>{f.key...}; },
                    Description<T>::fields);
}

template <typename T>
constexpr std::uint32_t optional_mask_of() {
  static_assert(field_count<T> <= 32, "the readers keep one bit per field in 32 bits");
  return std::apply(
      [](const auto&... f) {
        std::uint32_t mask = 0;
        std::uint32_t bit = 1;
        ((mask |= f.optional ? bit : 0, bit <<= 1), ...);
        return mask;
      },
      Description<T>::fields);
}

template <typename T>
inline constexpr auto kKeys = keys_of<T>();

}  // namespace detail

template <typename T>
inline constexpr RecordShape shape_of{Description<T>::name, detail::kKeys<T>,
                                      detail::optional_mask_of<T>()};

namespace detail {

// Each message variant carries the record named after it ("Schema" carries
// SchemaBlock): a check that kMessageVariants follows the alternative order.
constexpr bool message_variants_in_order() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    auto named_after = [](std::string_view record, std::string_view variant) {
      return record.size() == variant.size() + 5 && record.starts_with(variant) &&
             record.ends_with("Block");
    };
    return (named_after(Description<std::variant_alternative_t<I, AgentMessage>>::name,
                        text(kMessageVariants[I])) &&
            ...);
  }(std::make_index_sequence<std::variant_size_v<AgentMessage>>{});
}
static_assert(message_variants_in_order());

}  // namespace detail

// Calls each(field) for every field in declared order while it returns true.
template <typename T, typename Each>
constexpr bool for_each_field(Each&& each) {
  return std::apply([&](const auto&... f) { return (each(f) && ...); }, Description<T>::fields);
}

// Calls each(field) for field i of T (i below field_count<T>).
template <typename T, typename Each>
bool with_field(std::size_t i, Each&& each) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = false;
    (void)((i == I ? (ok = each(std::get<I>(Description<T>::fields)), true) : false) || ...);
    return ok;
  }(std::make_index_sequence<field_count<T>>{});
}

}  // namespace quorvil::ast::form
