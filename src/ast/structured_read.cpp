// Reads one message from the JSON encoding of its structured form, given as a
// value tree whose objects keep their members in text order with repeats.
//
// The first error met ends the read. Fields are validated in the order their
// keys appear; missing required fields are reported afterwards, the first in
// declared order. The shape of the message is fixed, so the reading depth is
// bounded whatever the input holds (skipped values are never walked).

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ast/read_errors.h"
#include "ast/structured_json.h"
#include "json/writer.h"

namespace quorvil::ast {

namespace {

using namespace std::string_view_literals;
namespace errors = read_errors;
using json::Kind;
using json::Value;

// What a value is, for wrong-kind errors: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v) {
  std::string out;
  switch (v.kind()) {
    case Kind::Null:
      out = "null";
      break;
    case Kind::Bool:
      out = v.as_bool() ? "boolean `true`" : "boolean `false`";
      break;
    case Kind::UInt:
      out = "integer `";
      json::append_uint(out, v.as_uint());
      out.push_back('`');
      break;
    case Kind::Int:
      out = "integer `";
      json::append_int(out, v.as_int());
      out.push_back('`');
      break;
    case Kind::Float:
      out = "floating point `";
      json::append_float(out, v.as_float());
      out.push_back('`');
      break;
    case Kind::String:
      out.reserve(v.as_string().size() + 9);
      out = "string \"";
      out.append(v.as_string());
      out.push_back('"');
      break;
    case Kind::Array:
      out = "sequence";
      break;
    case Kind::Object:
      out = "map";
      break;
  }
  return out;
}

constexpr std::string_view kSingleKey = "map with a single key";

class Reader {
 public:
  std::string error;

  // ---- Scalars.

  bool read(const Value& v, std::string& out) {
    if (!v.is_string()) return fail(errors::invalid_type(describe(v), "a string"));
    out = v.as_string();
    return true;
  }

  // Optional strings: null (or a missing key, handled by the record) is absent.
  bool read(const Value& v, std::optional<std::string>& out) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    return read(v, out.emplace());
  }

  bool read(const Value& v, bool& out) {
    if (v.kind() != Kind::Bool) return fail(errors::invalid_type(describe(v), "a boolean"));
    out = v.as_bool();
    return true;
  }

  bool read(const Value& v, std::int32_t& out) {
    if (v.kind() == Kind::UInt && v.as_uint() <= static_cast<std::uint64_t>(INT32_MAX)) {
      out = static_cast<std::int32_t>(v.as_uint());
      return true;
    }
    if (v.kind() == Kind::Int && v.as_int() >= INT32_MIN && v.as_int() <= INT32_MAX) {
      out = static_cast<std::int32_t>(v.as_int());
      return true;
    }
    if (v.is_integer()) return fail(errors::invalid_value(describe(v), "i32"));
    return fail(errors::invalid_type(describe(v), "i32"));
  }

  // ---- Lists and pairs.

  template <typename T>
  bool read(const Value& v, std::vector<T>& out) {
    if (!v.is_array()) return fail(errors::invalid_type(describe(v), "a sequence"));
    const json::Array& items = v.as_array();
    out.clear();
    out.reserve(items.size());
    for (const Value& item : items) {
      if (!read(item, out.emplace_back())) return false;
    }
    return true;
  }

  bool read(const Value& v, Argument& out) {
    if (!v.is_array()) return fail(errors::invalid_type(describe(v), "a tuple of size 2"));
    const json::Array& items = v.as_array();
    if (items.size() != 2) return fail(errors::invalid_length(items.size(), "2 elements"));
    return read(items[0], out.first) && read(items[1], out.second);
  }

  // ---- Enums.

  bool read(const Value& v, DslType& out) {
    if (v.is_string()) {
      const std::string& name = v.as_string();
      if (name == "Reference"sv) return fail(errors::reference_as_unit_variant());
      if (!unit_type(name, out)) return fail(errors::unknown_type_variant(name));
      return true;
    }
    if (v.is_object()) {
      const json::Object& members = v.as_object();
      if (members.size() != 1) return fail(errors::invalid_length(members.size(), kSingleKey));
      const json::Member& m = members.front();
      if (m.key == "Reference"sv) return read_reference(m.value, out);
      if (!unit_type(m.key, out)) return fail(errors::unknown_type_variant(m.key));
      return unit_payload(m.value);
    }
    return fail(errors::invalid_type(describe(v), "enum DslType"));
  }

  bool read(const Value& v, ResultStatus& out) {
    const std::string* name = nullptr;
    const Value* payload = nullptr;
    if (v.is_string()) {
      name = &v.as_string();
    } else if (v.is_object()) {
      const json::Object& members = v.as_object();
      if (members.size() != 1) return fail(errors::invalid_length(members.size(), kSingleKey));
      name = &members.front().key;
      payload = &members.front().value;
    } else {
      return fail(errors::invalid_type(describe(v), "enum ResultStatus"));
    }
    if (*name == "Success"sv) {
      out = ResultStatus::Success;
    } else if (*name == "Error"sv) {
      out = ResultStatus::Error;
    } else {
      return fail(errors::unknown_status_variant(*name));
    }
    return payload == nullptr || unit_payload(*payload);
  }

  // ---- Records.

  bool read(const Value& v, SchemaField& out) {
    return record(v, "struct SchemaField", {"name"sv, "field_type"sv}, 0,
                  [&](std::size_t i, const Value& f) {
                    return i == 0 ? read(f, out.name) : read(f, out.field_type);
                  });
  }

  bool read(const Value& v, FunctionParam& out) {
    return record(v, "struct FunctionParam", {"name"sv, "param_type"sv, "required"sv}, 0,
                  [&](std::size_t i, const Value& f) {
                    switch (i) {
                      case 0:
                        return read(f, out.name);
                      case 1:
                        return read(f, out.param_type);
                      default:
                        return read(f, out.required);
                    }
                  });
  }

  bool read(const Value& v, FunctionDef& out) {
    return record(v, "struct FunctionDef", {"name"sv, "description"sv, "inputs"sv, "outputs"sv}, 0,
                  [&](std::size_t i, const Value& f) {
                    switch (i) {
                      case 0:
                        return read(f, out.name);
                      case 1:
                        return read(f, out.description);
                      case 2:
                        return read(f, out.inputs);
                      default:
                        return read(f, out.outputs);
                    }
                  });
  }

  bool read(const Value& v, SchemaBlock& out) {
    return record(v, "struct SchemaBlock", {"id"sv, "label"sv, "fields"sv}, 0,
                  [&](std::size_t i, const Value& f) {
                    switch (i) {
                      case 0:
                        return read(f, out.id);
                      case 1:
                        return read(f, out.label);
                      default:
                        return read(f, out.fields);
                    }
                  });
  }

  bool read(const Value& v, DataBlock& out) {
    return record(v, "struct DataBlock", {"schema_label"sv, "records"sv}, optional(0),
                  [&](std::size_t i, const Value& f) {
                    return i == 0 ? read(f, out.schema_label) : read(f, out.records);
                  });
  }

  bool read(const Value& v, FunctionsBlock& out) {
    return record(v, "struct FunctionsBlock", {"functions"sv}, 0,
                  [&](std::size_t, const Value& f) { return read(f, out.functions); });
  }

  bool read(const Value& v, CallBlock& out) {
    return record(v, "struct CallBlock", {"function_name"sv, "arguments"sv}, 0,
                  [&](std::size_t i, const Value& f) {
                    return i == 0 ? read(f, out.function_name) : read(f, out.arguments);
                  });
  }

  bool read(const Value& v, ResultBlock& out) {
    return record(v, "struct ResultBlock",
                  {"output_schema"sv, "records"sv, "status"sv, "error_message"sv}, optional(3),
                  [&](std::size_t i, const Value& f) {
                    switch (i) {
                      case 0:
                        return read(f, out.output_schema);
                      case 1:
                        return read(f, out.records);
                      case 2:
                        return read(f, out.status);
                      default:
                        return read(f, out.error_message);
                    }
                  });
  }

  // ---- The message: a single-key object naming the variant.

  bool read(const Value& v, AgentMessage& out) {
    if (v.is_string()) {
      const std::string& name = v.as_string();
      if (message_kind(name) < 0) return fail(errors::unknown_message_variant(name));
      return fail(errors::message_as_unit_variant());
    }
    if (!v.is_object()) return fail(errors::invalid_type(describe(v), "enum AgentMessage"));
    const json::Object& members = v.as_object();
    if (members.size() != 1) return fail(errors::invalid_length(members.size(), kSingleKey));
    const json::Member& m = members.front();
    switch (message_kind(m.key)) {
      case 0:
        return read(m.value, out.emplace<SchemaBlock>());
      case 1:
        return read(m.value, out.emplace<DataBlock>());
      case 2:
        return read(m.value, out.emplace<FunctionsBlock>());
      case 3:
        return read(m.value, out.emplace<CallBlock>());
      case 4:
        return read(m.value, out.emplace<ResultBlock>());
      default:
        return fail(errors::unknown_message_variant(m.key));
    }
  }

 private:
  bool fail(std::string text) {
    error = std::move(text);
    return false;
  }

  static constexpr unsigned optional(std::size_t field) { return 1u << field; }

  static int message_kind(std::string_view name) {
    constexpr std::array<std::string_view, 5> kNames = {"Schema", "Data", "Functions", "Call",
                                                        "Result"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (kNames[i] == name) return static_cast<int>(i);
    }
    return -1;
  }

  static bool unit_type(std::string_view name, DslType& out) {
    TypeKind kind;
    if (name == "Int"sv) {
      kind = TypeKind::Int;
    } else if (name == "Str"sv) {
      kind = TypeKind::Str;
    } else if (name == "Float"sv) {
      kind = TypeKind::Float;
    } else if (name == "Any"sv) {
      kind = TypeKind::Any;
    } else {
      return false;
    }
    out = DslType::of(kind);
    return true;
  }

  // The value under a unit variant's key carries nothing and must be null.
  bool unit_payload(const Value& v) {
    if (v.is_null()) return true;
    return fail(errors::invalid_type(describe(v), "unit"));
  }

  bool read_reference(const Value& v, DslType& out) {
    if (!v.is_array()) return fail(errors::invalid_type(describe(v), "tuple variant"));
    const json::Array& items = v.as_array();
    if (items.size() != 2) return fail(errors::invalid_length(items.size(), "2 elements"));
    out = DslType::of(TypeKind::Reference);
    return read(items[0], out.label) && read(items[1], out.field);
  }

  // A record as an object (keys by name, in any order, unknown keys skipped)
  // or as an array of its field values in declared order. `field(i, value)`
  // reads field i. Fields whose bit is set in `optional_mask` may be missing.
  template <typename Field, std::size_t N>
  bool record(const Value& v, std::string_view struct_name, const std::string_view (&names)[N],
              unsigned optional_mask, Field&& field) {
    if (v.is_object()) {
      unsigned seen = 0;
      for (const json::Member& m : v.as_object()) {
        std::size_t i = 0;
        while (i < N && names[i] != m.key) ++i;
        if (i == N) continue;
        if (seen & (1u << i)) return fail(errors::duplicate_field(names[i]));
        seen |= 1u << i;
        if (!field(i, m.value)) return false;
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (!(seen & (1u << i)) && !(optional_mask & (1u << i))) {
          return fail(errors::missing_field(names[i]));
        }
      }
      return true;
    }
    if (v.is_array()) {
      const json::Array& items = v.as_array();
      if (items.size() != N) {
        std::string expected(struct_name);
        expected.append(" with ");
        expected.push_back(static_cast<char>('0' + N));
        expected.append(N == 1 ? " element" : " elements");
        return fail(errors::invalid_length(items.size(), expected));
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (!field(i, items[i])) return false;
      }
      return true;
    }
    return fail(errors::invalid_type(describe(v), struct_name));
  }
};

}  // namespace

Result<AgentMessage, std::string> read_message(const json::Value& value) {
  Reader reader;
  AgentMessage message;
  if (!reader.read(value, message)) return fail(std::move(reader.error));
  return message;
}

}  // namespace quorvil::ast
