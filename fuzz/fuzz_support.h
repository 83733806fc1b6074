#pragma once
// Helpers shared by the fuzz targets: a check that stops the run loudly, the
// joined canonical text of a message list, and a test of whether messages
// keep to the limits within which the serializer's text reads back exactly.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "ast/message.h"
#include "core/text.h"
#include "json/export_cells.h"
#include "json_tree/export_tree.h"
#include "json_tree/value.h"
#include "serializer/serializer.h"

namespace quorvil::fuzz {

// A broken property is a finding: print it and abort, so that libFuzzer saves
// the input and the replay test fails.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "fuzz property broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Every message's text followed by a line feed, as the C face's from_json
// writes them.
inline std::string join_dsl(const std::vector<ast::AgentMessage>& messages) {
  std::string out;
  for (const auto& message : messages) {
    serializer::append_dsl(out, message);
    out.push_back('\n');
  }
  return out;
}

// Whether parsing join_dsl(messages) must give the messages back. Follows the
// serializer's read-back limits message by message, tracking the schema the
// parser will hold when it meets each data block.
class ReadBackLimits {
 public:
  bool keeps(const std::vector<ast::AgentMessage>& messages) {
    for (const auto& message : messages) {
      if (!std::visit([this](const auto& block) { return keeps_block(block); }, message)) return false;
    }
    return true;
  }

  // Whether a schema's label and field names read back.
  static bool names_keep(const ast::SchemaBlock& b) {
    if (!one_line(b.label) || !trimmed(b.label) || ends_with(b.label, ']') || starts_with(b.label, "[SCHEMA:")) {
      return false;
    }
    if (!b.fields.empty() && text::leading_space_length(b.fields.front().name) != 0) return false;
    for (const auto& f : b.fields) {
      if (!name_ok(f.name) || !type_ok(f.field_type)) return false;
    }
    return true;
  }

  // Whether a result's output names and types read back.
  static bool outputs_keep(const ast::ResultBlock& b) { return params_ok(b.output_schema, true); }

 private:
  static bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
  static bool ends_with(std::string_view s, char c) { return !s.empty() && s.back() == c; }
  static bool trimmed(std::string_view s) { return text::trim(s).size() == s.size(); }
  static bool one_line(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

  static bool type_ok(const ast::DslType& type) {
    if (type.kind != ast::TypeKind::Reference) return type.label.empty() && type.field.empty();
    for (std::string_view part : {std::string_view(type.label), std::string_view(type.field)}) {
      if (!one_line(part) || part.find_first_of(".:|") != std::string_view::npos) return false;
    }
    // A trailing "*" is a required marker, trailing whitespace is trimmed and
    // a trailing "]" is stripped with the closing bracket of a parameter list.
    std::string_view field = type.field;
    return !ends_with(field, '*') && !ends_with(field, ']') && text::trailing_space_length(field) == 0;
  }

  static bool name_ok(std::string_view name) {
    return one_line(name) && name.find_first_of(":|") == std::string_view::npos;
  }

  static bool params_ok(const std::vector<ast::FunctionParam>& params, bool output_of_result) {
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (!name_ok(p.name) || !type_ok(p.param_type)) return false;
      if (output_of_result && p.required) return false;
      if (i == 0) {
        if (text::leading_space_length(p.name) != 0) return false;
        // A parameter line drops these prefixes; a result's header only "[".
        if (!output_of_result && (starts_with(p.name, "IN[") || starts_with(p.name, "OUT["))) return false;
        if (output_of_result && starts_with(p.name, "[")) return false;
      }
    }
    return true;
  }

  // A cell that the serializer would misread is written as a literal; one
  // written as it is loses only whitespace at an end of other text.
  static bool cell_ok(std::string_view cell) {
    return cell.find_first_of("|\r\n") != std::string_view::npos || text::trim(cell).empty() || trimmed(cell);
  }

  static bool record_ok(const ast::Record& record) {
    if (record.empty()) return false;
    for (const auto& cell : record) {
      if (!cell_ok(cell)) return false;
    }
    return true;
  }

  // A bracketed name line: "[" name "]" with leading "[" and trailing "]" stripped.
  static bool bracket_name_ok(std::string_view name) {
    return one_line(name) && !starts_with(name, "[") && !ends_with(name, ']');
  }

  bool keeps_block(const ast::SchemaBlock& b) {
    if (b.id != 0 || b.fields.empty() || !names_keep(b)) return false;
    schema_label_ = b.label;
    field_count_ = b.fields.size();
    have_schema_ = true;
    return true;
  }

  bool keeps_block(const ast::DataBlock& b) const {
    if (have_schema_ ? b.schema_label != schema_label_ : b.schema_label.has_value()) return false;
    for (const auto& record : b.records) {
      if (!record_ok(record)) return false;
      if (have_schema_ && record.size() != field_count_) return false;
    }
    return true;
  }

  static bool keeps_block(const ast::FunctionsBlock& b) {
    for (const auto& f : b.functions) {
      if (!bracket_name_ok(f.name) || !one_line(f.description)) return false;
      // A header line that reads as a block header ends the functions block.
      const std::string header = "[" + f.name + "]";
      for (std::string_view block : {"[FUNCTIONS]", "[DATA]", "[SCHEMA", "[CALL]", "[RESULT]"}) {
        if (starts_with(header, block)) return false;
      }
      if (!params_ok(f.inputs, false) || !params_ok(f.outputs, false)) return false;
    }
    return true;
  }

  static bool keeps_block(const ast::CallBlock& b) {
    if (!bracket_name_ok(b.function_name)) return false;
    for (const auto& [key, value] : b.arguments) {
      if (!one_line(key)) return false;
      if (key.find(':') != std::string::npos || text::leading_space_length(key) != 0 || starts_with(key, "[")) {
        return false;
      }
      // A value with a line break is a literal.
      if (one_line(value) && text::trailing_space_length(value) != 0) return false;
    }
    return true;
  }

  static bool keeps_block(const ast::ResultBlock& b) {
    if (!outputs_keep(b)) return false;
    for (const auto& record : b.records) {
      if (!record_ok(record)) return false;
    }
    if (b.error_message) {
      const std::string& m = *b.error_message;
      if (m.empty() || !one_line(m) || !trimmed(m) || starts_with(m, "[")) return false;
    }
    return true;
  }

  std::string schema_label_;
  std::size_t field_count_ = 0;
  bool have_schema_ = false;
};

inline bool keeps_read_back_limits(const std::vector<ast::AgentMessage>& messages) {
  return ReadBackLimits().keeps(messages);
}

// Whether `read` is what parsing the text of `written` must give when the
// messages keep the limits above: the same messages, except that a cell or
// an argument value written as a literal reads back as that literal, which
// parse_value_string reads back to the original string.
class ReadBack {
 public:
  static bool same(const std::vector<ast::AgentMessage>& written, const std::vector<ast::AgentMessage>& read) {
    if (written.size() != read.size()) return false;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i].index() != read[i].index()) return false;
      const bool same_block =
          std::visit([&](const auto& block) { return same_as(block, read[i]); }, written[i]);
      if (!same_block) return false;
    }
    return true;
  }

 private:
  static bool same_string(const std::string& written, const std::string& read) {
    if (read == written) return true;
    json::CellValue reading;
    json::parse_value_string(read, reading);
    return json::to_value(reading) == json::Value(written);
  }

  static bool same_records(const std::vector<ast::Record>& written, const std::vector<ast::Record>& read) {
    if (written.size() != read.size()) return false;
    for (std::size_t r = 0; r < written.size(); ++r) {
      if (written[r].size() != read[r].size()) return false;
      for (std::size_t c = 0; c < written[r].size(); ++c) {
        if (!same_string(written[r][c], read[r][c])) return false;
      }
    }
    return true;
  }

  template <class Block>
  static bool same_as(const Block& written, const ast::AgentMessage& message) {
    const Block& read = std::get<Block>(message);
    if constexpr (std::is_same_v<Block, ast::DataBlock>) {
      return written.schema_label == read.schema_label && same_records(written.records, read.records);
    } else if constexpr (std::is_same_v<Block, ast::ResultBlock>) {
      return written.output_schema == read.output_schema && written.status == read.status &&
             written.error_message == read.error_message && same_records(written.records, read.records);
    } else if constexpr (std::is_same_v<Block, ast::CallBlock>) {
      if (written.function_name != read.function_name || written.arguments.size() != read.arguments.size()) {
        return false;
      }
      for (std::size_t a = 0; a < written.arguments.size(); ++a) {
        if (written.arguments[a].first != read.arguments[a].first ||
            !same_string(written.arguments[a].second, read.arguments[a].second)) {
          return false;
        }
      }
      return true;
    } else {
      return written == read;
    }
  }
};

inline bool reads_back(const std::vector<ast::AgentMessage>& written, const std::vector<ast::AgentMessage>& read) {
  return ReadBack::same(written, read);
}

}  // namespace quorvil::fuzz
