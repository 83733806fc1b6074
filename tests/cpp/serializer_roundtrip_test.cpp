// The serializer's text read back by the parser: equal messages for anything
// within the read-back limits, and canonical text for hand-written input.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "export_test_support.h"
#include "json/export_cells.h"
#include "json_tree/writer.h"
#include "message_test_support.h"
#include "parser/parser.h"
#include "serializer/serializer.h"

namespace quorvil::serializer {
namespace {

using namespace quorvil::testing;
using parser::Messages;

// Gives the failure output a form in which spaces and odd characters of a message can be told
// apart.
std::string messages_json(const Messages& messages) {
  std::string out;
  append_messages_json(out, messages);
  return out;
}

// Nothing is put between the blocks, so the text of each has to end its own last line.
std::string messages_text(const Messages& messages) {
  std::string out;
  for (const auto& m : messages) append_dsl(out, m);
  return out;
}

// ---- Generated messages within the read-back limits.

class MessageGenerator {
 public:
  // One random stream runs through all the cases of a test, so case 17 can only be reached by
  // generating the cases before it, and an added or removed draw changes what follows.
  explicit MessageGenerator(std::uint32_t seed) : rng_(seed) {}

  // A few messages in a row; each data block follows the layout of the
  // schema written most recently before it.
  Messages sequence() {
    Messages out;
    std::optional<SchemaBlock> current;
    int count = between(1, 4);
    for (int i = 0; i < count; ++i) {
      switch (between(0, 4)) {
        case 0: {
          SchemaBlock s = schema_block();
          // Copied before the move below empties s; later data blocks take their label and width
          // from this copy, even with other blocks in between.
          current = s;
          out.emplace_back(std::move(s));
          break;
        }
        case 1:
          // Before the first schema, current is empty and the data block gets no label.
          out.emplace_back(data_block(current));
          break;
        case 2:
          out.emplace_back(functions_block());
          break;
        case 3:
          out.emplace_back(call_block());
          break;
        default:
          out.emplace_back(result_block());
          break;
      }
    }
    return out;
  }

 private:
  using Check = std::function<bool(std::string_view)>;

  // Both ends are included.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return between(0, 99) < percent; }

  // Any short text built from pieces that the notation treats specially
  // (separators, brackets, markers, whitespace) and plain or multibyte ones;
  // drawn again until `ok` accepts it. No piece holds a line break.
  std::string text(const Check& ok, int max_pieces = 6) {
    // clang-format off
    static constexpr std::array<std::string_view, 24> kPieces = {
        "a", "b", "Z", "0", "7", "xyz", " ", "\t", "_", "-", "*", "@",
        ".", ":", "|", "[", "]", "\"", "\\", "/",
        "\xC3\xA9", "\xE6\x97\xA5", "\xC2\xA0", "\xF0\x9F\x98\x80"};
    // clang-format on
    for (;;) {
      std::string s;
      int n = between(0, max_pieces);
      for (int i = 0; i < n; ++i)
        s.append(kPieces[static_cast<std::size_t>(between(0, kPieces.size() - 1))]);
      // There is no limit on the tries, so a check must accept some text that the pieces can form.
      // Zero pieces give the empty string, so a check that cannot take it has to say so.
      if (ok(s)) return s;
    }
  }

  static bool has_any(std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
  }
  static bool no_leading_space(std::string_view s) { return text::leading_space_length(s) == 0; }
  static bool no_trailing_space(std::string_view s) { return text::trailing_space_length(s) == 0; }
  static bool trimmed(std::string_view s) { return no_leading_space(s) && no_trailing_space(s); }

  // Limits of the cells of data and result records.
  std::string cell(bool first) {
    // These are the cells that are written bare. A "|" would split the cell, outer whitespace
    // would be trimmed, "_" is how an empty cell is written, and "[" at the start of a record
    // looks like a header line. An empty cell is allowed.
    return text([first](std::string_view s) {
      return !has_any(s, "|") && trimmed(s) && s != "_" && !(first && s.starts_with('['));
    });
  }

  // A cells_per_record of 0 lets each record choose its own width from 1 to 4; a positive one
  // fixes it for all. There may be no records, but a record has at least one cell.
  std::vector<Record> records(int cells_per_record) {
    std::vector<Record> out(static_cast<std::size_t>(between(0, 4)));
    for (auto& r : out) {
      int n = cells_per_record > 0 ? cells_per_record : between(1, 4);
      for (int i = 0; i < n; ++i) r.push_back(cell(i == 0));
    }
    return out;
  }

  // Field and parameter names: no ":" or "|"; extra limits on the first one.
  std::string name(const Check& first_limit) {
    // The colon ends a name and "|" ends a field, so either one inside a name would shift the
    // split.
    return text([&](std::string_view s) { return !has_any(s, ":|") && first_limit(s); });
  }

  // `closes_list`: the type ends a bracketed parameter list, whose trailing
  // "]" characters are all stripped, so its field must not end in "]".
  DslType type(bool closes_list = false) {
    int k = between(0, 4);
    // Relies on the plain kinds having the values 0 to 3; 4 is left for a reference.
    if (k < 4) return DslType::of(static_cast<TypeKind>(k));
    std::string label = text([](std::string_view s) { return !has_any(s, ".:|"); });
    // The field is the last part of the written type, where a star would be read as a marker and
    // whitespace would be trimmed. Leading spaces survive, so they are allowed, and the label may
    // have them at both ends.
    std::string field = text([closes_list](std::string_view s) {
      return !has_any(s, ".:|") && !s.ends_with('*') && no_trailing_space(s) &&
             !(closes_list && s.ends_with(']'));
    });
    return DslType::reference(std::move(label), std::move(field));
  }

  SchemaBlock schema_block() {
    SchemaBlock s;
    // The label is written between "[SCHEMA:" and "]", so text that repeats either of them at its
    // end of the label could be stripped along with the header's own.
    s.label = text([](std::string_view l) {
      return trimmed(l) && !l.ends_with(']') && !l.starts_with("[SCHEMA:");
    });
    int n = between(1, 4);
    // The first name starts the line, whose leading whitespace is trimmed; a later one follows a
    // "|" and keeps its spaces, as " team " does in the hand-written cases.
    for (int i = 0; i < n; ++i) {
      std::string field_name =
          name([i](std::string_view v) { return i > 0 || no_leading_space(v); });
      s.fields.push_back(SchemaField{std::move(field_name), type()});
    }
    return s;
  }

  DataBlock data_block(const std::optional<SchemaBlock>& current) {
    DataBlock d;
    if (current) d.schema_label = current->label;
    // With a schema, each record must have one cell per field; without one, 0 leaves the widths
    // free.
    d.records = records(current ? static_cast<int>(current->fields.size()) : 0);
    return d;
  }

  // Only the first name can run into the list's opening bracket: a first name "IN[a" would be
  // written as "IN[IN[a:int]" and read back as "a". Results pass may_require as false because
  // their column line is written without stars, so a required mark would be lost.
  std::vector<FunctionParam> params(bool may_require, std::string_view avoid_prefix_1,
                                    std::string_view avoid_prefix_2) {
    std::vector<FunctionParam> out(static_cast<std::size_t>(between(0, 3)));
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].name = name([&](std::string_view v) {
        return i > 0 || (!v.starts_with(avoid_prefix_1) && !v.starts_with(avoid_prefix_2));
      });
      // Only the last type stands against the closing bracket.
      out[i].param_type = type(i + 1 == out.size());
      out[i].required = may_require && chance(50);
    }
    return out;
  }

  static bool bracket_name(std::string_view s) { return !s.starts_with('[') && !s.ends_with(']'); }

  FunctionsBlock functions_block() {
    FunctionsBlock b;
    b.functions.resize(static_cast<std::size_t>(between(0, 3)));
    for (auto& f : b.functions) {
      f.name = text([](std::string_view s) {
        if (!bracket_name(s)) return false;
        // The name is tested as the header line it will become, since a function named "DATA"
        // would read back as a data block. "[SCHEMA" is left open because a label follows it
        // there.
        std::string header = "[" + std::string(s) + "]";
        for (std::string_view block : {"[FUNCTIONS]", "[DATA]", "[SCHEMA", "[CALL]", "[RESULT]"}) {
          if (header.starts_with(block)) return false;
        }
        return true;
      });
      // A description has no limits beyond holding no line break: spaces and brackets inside
      // "DESC[" and "]" have to come back as they were.
      f.description = text([](std::string_view) { return true; });
      f.inputs = params(true, "IN[", "OUT[");
      f.outputs = params(true, "IN[", "OUT[");
    }
    return b;
  }

  CallBlock call_block() {
    CallBlock c;
    c.function_name = text(bracket_name);
    c.arguments.resize(static_cast<std::size_t>(between(0, 3)));
    for (auto& [key, value] : c.arguments) {
      // The first colon ends the key, so only the key must be free of them: "time:12:30" gives the
      // value "12:30". Keys are drawn independently and may be empty or repeated.
      key = text([](std::string_view s) {
        return !has_any(s, ":") && !s.starts_with('[') && no_leading_space(s);
      });
      // A value keeps its leading space, as in "city: Paris", but the end of the line is trimmed.
      value = text(no_trailing_space);
    }
    return c;
  }

  ResultBlock result_block() {
    ResultBlock r;
    r.output_schema = params(false, "[", "[");
    r.records = records(0);
    // Status and message are drawn separately, so a success with a message and an error without
    // one must both survive.
    r.status = chance(50) ? ResultStatus::Success : ResultStatus::Error;
    if (chance(50)) {
      r.error_message =
          text([](std::string_view s) { return !s.empty() && trimmed(s) && !s.starts_with('['); });
    }
    return r;
  }

  // Any cell, line breaks included, except the kind the notation trims by
  // design: whitespace at an end of other text.
  std::string any_cell() {
    static constexpr std::array<std::string_view, 15> kPieces = {
        "a", "7", " ", "\t", "\xC2\xA0", "\n", "\r", "|", "[", "]", "_", "\"", "\\", "\xC3\xA9", "\x01"};
    for (;;) {
      std::string s;
      int n = between(0, 5);
      for (int i = 0; i < n; ++i) s.append(kPieces[static_cast<std::size_t>(between(0, kPieces.size() - 1))]);
      // Text with a "|" or a line break is written as a literal, which protects its outer spaces:
      // " a|" is accepted while " a" is drawn again. Empty and all-whitespace cells pass too.
      if (has_any(s, "|\r\n") || text::trim(s).empty() || trimmed(s)) return s;
    }
  }

 public:
  // A schema and its data, then a result, their records made of any cells.
  Messages blocks_of_any_cells() {
    // One width serves the schema, the data and the result, so a cell that split or vanished would
    // show as a wrong record size.
    const auto width = static_cast<std::size_t>(between(1, 4));
    SchemaBlock schema{0, "S", {}};
    ResultBlock result{{}, {}, ResultStatus::Success, std::nullopt};
    for (std::size_t i = 0; i < width; ++i) {
      schema.fields.push_back(SchemaField{"f" + std::to_string(i), DslType::of(TypeKind::Str)});
      result.output_schema.push_back(FunctionParam{"f" + std::to_string(i), DslType::of(TypeKind::Str), false});
    }
    DataBlock data{"S", {}};
    for (auto* records : {&data.records, &result.records}) {
      records->resize(static_cast<std::size_t>(between(1, 3)));
      for (auto& record : *records) {
        for (std::size_t i = 0; i < width; ++i) record.push_back(any_cell());
      }
    }
    // The test relies on this order: the schema at 0, the data at 1 and the result at 2.
    return {schema, data, result};
  }

 private:
  std::mt19937 rng_;
};

TEST(SerializerRoundTrip, GeneratedMessagesReadBackEqualAndRewriteTheSameText) {
  MessageGenerator generate(20261215);
  for (int i = 0; i < 3000; ++i) {
    Messages messages = generate.sequence();
    std::string text = messages_text(messages);
    auto parsed = parser::parse(text);
    ASSERT_TRUE(parsed.ok()) << "case " << i << ": " << parsed.error().text << "\n" << text;
    // Compared inside ASSERT_TRUE so that a failure shows the text and both messages as JSON.
    ASSERT_TRUE(parsed.value() == messages) << "case " << i << ":\n"
                                            << text << "\nwritten: " << messages_json(messages)
                                            << "\nread:    " << messages_json(parsed.value());
    // Writing what was read must give the same text again, so the form is stable after one pass.
    ASSERT_EQ(messages_text(parsed.value()), text) << "case " << i;
  }
}

// Records keep their shape whatever their cells hold: each cell reads back
// as itself, or as a JSON string literal that the export reads back to it.
TEST(SerializerRoundTrip, AnyCellReadsBackAsItselfOrAsALiteralOfIt) {
  MessageGenerator generate(20261216);
  for (int i = 0; i < 2000; ++i) {
    const Messages messages = generate.blocks_of_any_cells();
    const std::string text = messages_text(messages);
    auto parsed = parser::parse(text);
    ASSERT_TRUE(parsed.ok()) << "case " << i << ": " << parsed.error().text << "\n" << text;
    ASSERT_EQ(messages_text(parsed.value()), text) << "case " << i;
    ASSERT_EQ(parsed.value().size(), messages.size()) << text;
    // Starts at 1 because the schema holds no records.
    for (std::size_t m = 1; m < messages.size(); ++m) {
      const auto& written = m == 1 ? std::get<DataBlock>(messages[m]).records : std::get<ResultBlock>(messages[m]).records;
      const auto& read = m == 1 ? std::get<DataBlock>(parsed.value()[m]).records
                                : std::get<ResultBlock>(parsed.value()[m]).records;
      ASSERT_EQ(read.size(), written.size()) << text;
      for (std::size_t r = 0; r < written.size(); ++r) {
        // The sizes are asserted before the cells are indexed, so a lost or extra cell stops the
        // test here.
        ASSERT_EQ(read[r].size(), written[r].size()) << text;
        for (std::size_t c = 0; c < written[r].size(); ++c) {
          const std::string& cell = written[r][c];
          // The literal is parsed only if the plain comparison fails: the cell "a|a" comes back
          // with its JSON quotes, and parsing removes them.
          EXPECT_TRUE(read[r][c] == cell || json::testing::parse_value_string(read[r][c]) == json::Value(cell))
              << "written " << json::to_text(json::Value(cell)) << ", read " << read[r][c];
        }
      }
    }
  }
}

TEST(SerializerRoundTrip, HandWrittenTextComesBackInCanonicalForm) {
  // Each row pairs loose input with the one form the serializer writes. Text before the first
  // header is dropped, blank lines between records vanish, and a blank line ends a call, so
  // "ignored:line" is lost. In the function list "int *" marks a as required, but "str* " does not
  // mark b, because a space follows its star.
  struct Case {
    const char* written;
    const char* canonical;
  } cases[] = {
      {"  [SCHEMA:User]  \r\nid:int | team : @Team.id *\r\n",
       "[SCHEMA:User]\nid:int| team :@Team.id\n"},
      {"noise\n[DATA]\n a | _ |__\n\n2|x|y\n", "[DATA]\na|_|__\n"},
      {"[FUNCTIONS]\n\n[f]\nDESC[ d ]\nIN[a:int *|b:str* |c:any]\nOUT[r:float*]\n\n\n"
       "[g]\nDESC[]\nIN[]\nOUT[]",
       "[FUNCTIONS]\n[f]\nDESC[ d ]\nIN[a:int*|b:str|c:any]\nOUT[r:float*]\n\n"
       "[g]\nDESC[]\nIN[]\nOUT[]\n\n"},
      {"[CALL]\n [ get ] \ncity: Paris\ntime:12:30\n\nignored:line\n",
       "[CALL]\n[ get ]\ncity: Paris\ntime:12:30\n"},
      {"[RESULT]\n[t:float*|u:@A.b]\n\n 1 | \n[STATUS:str]\nERROR\n[ERROR:str]\n  oops  \n",
       "[RESULT]\n[t:float|u:@A.b]\n1|_\n[STATUS:str]\nERROR\n[ERROR:str]\noops\n"},
      // An empty message line reads back as no message at all.
      {"[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n[DATA]\n",
       "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n[DATA]\n"},
  };
  for (const auto& c : cases) {
    auto parsed = parser::parse(c.written);
    ASSERT_TRUE(parsed.ok()) << c.written << ": " << parsed.error().text;
    // The parsed messages are checked only through their text, so this shows the canonical form
    // and not each field.
    EXPECT_EQ(messages_text(parsed.value()), c.canonical) << c.written;
  }
}

}  // namespace
}  // namespace quorvil::serializer
