// The JSON conformance corpora through the C face. Arguments are C strings, so
// every file is seen up to its first NUL byte (n_multidigit_number_then_00
// arrives as the valid text "123"). A value is shown by placing it where the
// result exposes it: as the argument of a call document for quorvil_from_json
// (whose cell text is the value's compact JSON text, or a string's
// characters), and under a key that a message skips for quorvil_serialize.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "json_codec/writer.h"
#include "json_tree/reader.h"
#include "json_tree/writer.h"
#include "quorvil.h"

namespace {

namespace fs = std::filesystem;

struct Freer {
  void operator()(char* p) const { quorvil_free_string(p); }
};

using Entry = char* (*)(const char*);

std::optional<std::string> call(Entry entry, const std::string& argument) {
  std::unique_ptr<char, Freer> result(entry(argument.c_str()));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

// The file as a C string argument: its bytes before the first NUL.
std::string c_argument(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return bytes.substr(0, bytes.find('\0'));
}

std::string as_call_argument(const std::string& value) {
  return "{\"call\":{\"function\":\"f\",\"arguments\":{\"a\":" + value + "}}}";
}

std::string as_call_text(const std::string& cell) { return "[CALL]\n[f]\na:" + cell + "\n\n"; }

// A call message with the value under a key that names no field.
std::string in_skipped_key(const std::string& value) {
  return "{\"Call\":{\"function_name\":\"f\",\"arguments\":[],\"note\":" + value + "}}";
}

const std::string kEmptyCall = "[CALL]\n[f]\n";

fs::path data_dir(const char* name) { return fs::path(QUORVIL_TEST_DATA) / name; }

// Cell text of a value by the import's rule, from the core reader and writer.
std::optional<std::string> cell_text(const std::string& json) {
  auto value = quorvil::json::read(json);
  if (!value) return std::nullopt;
  if (value.value().is_string()) return value.value().as_string();
  return quorvil::json::to_text(value.value());
}

TEST(FfiConformance, JsonTestSuite) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(data_dir("jsontestsuite"))) {
    if (entry.path().extension() != ".json") continue;
    ++seen;
    const std::string name = entry.path().filename().string();
    const std::string text = c_argument(entry.path());
    SCOPED_TRACE(name);
    // What must be accepted: y_ files; n_ files only when the NUL cut leaves
    // valid JSON; i_ files as the core reader decides on the same bytes (its
    // table of decisions is in json_reader_test.cpp).
    bool accepted = name[0] == 'y';
    if (name == "n_multidigit_number_then_00.json") {
      ASSERT_EQ(text, "123");
      accepted = true;
    }
    if (name[0] == 'i') accepted = quorvil::json::read(text).ok();

    auto imported = call(quorvil_from_json, text);
    EXPECT_EQ(imported.has_value(), accepted);
    auto wrapped = call(quorvil_from_json, as_call_argument(text));
    EXPECT_EQ(wrapped.has_value(), accepted);
    if (accepted) {
      auto cell = cell_text(text);
      ASSERT_TRUE(cell.has_value());
      if (cell->find_first_of(std::string("\n\r\0", 3)) == std::string::npos) {
        EXPECT_EQ(wrapped, as_call_text(*cell));
      }
    }

    // No file of the suite is a message; inside one, under a skipped key,
    // each is read by the same rules.
    EXPECT_EQ(call(quorvil_serialize, text), std::nullopt);
    auto serialized = call(quorvil_serialize, in_skipped_key(text));
    if (accepted) {
      EXPECT_EQ(serialized, kEmptyCall);
    } else {
      EXPECT_EQ(serialized, std::nullopt);
    }
  }
  EXPECT_EQ(seen, 318);
}

// The values the reading rules give to the inputs on which JSON readers
// disagree, as the cell text of a call argument; nullopt where the argument
// is rejected.
const std::map<std::string, std::optional<std::string>> kTransform = {
    // Integers stay integers within 64 bits (signed below zero, unsigned
    // above); beyond that they become floats.
    {"number_-9223372036854775808.json", "[-9223372036854775808]"},
    {"number_-9223372036854775809.json", "[-9.223372036854776e+18]"},
    {"number_9223372036854775807.json", "[9223372036854775807]"},
    {"number_9223372036854775808.json", "[9223372036854775808]"},
    {"number_10000000000000000999.json", "[10000000000000000999]"},
    {"number_1000000000000000.json", "[1000000000000000]"},
    // Any fraction or exponent makes a float, written in its shortest form.
    {"number_1.0.json", "[1.0]"},
    {"number_1.000000000000000005.json", "[1.0]"},
    {"number_1e6.json", "[1000000.0]"},
    {"number_1e-999.json", "[0.0]"},  // underflow reads as zero
    // A repeated key keeps its last value; "-0" is the float -0.0.
    {"object_same_key_different_values.json", "{\"a\":2}"},
    {"object_same_key_same_value.json", "{\"a\":1}"},
    {"object_same_key_unclear_values.json", "{\"a\":-0.0}"},
    // Keys are bytes: the composed and decomposed forms are two keys, the
    // decomposed one (it starts with "e") first.
    {"object_key_nfc_nfd.json", "{\"e\xCC\x81\":\"NFD\",\"\xC3\xA9\":\"NFC\"}"},
    {"object_key_nfd_nfc.json", "{\"e\xCC\x81\":\"NFD\",\"\xC3\xA9\":\"NFC\"}"},
    // Lone surrogates: an escaped one cannot become UTF-8, and the raw bytes
    // are not UTF-8 at all.
    {"string_1_escaped_invalid_codepoint.json", std::nullopt},
    {"string_2_escaped_invalid_codepoints.json", std::nullopt},
    {"string_3_escaped_invalid_codepoints.json", std::nullopt},
    {"string_1_invalid_codepoint.json", std::nullopt},
    {"string_2_invalid_codepoints.json", std::nullopt},
    {"string_3_invalid_codepoints.json", std::nullopt},
    // Inside an array's JSON text the NUL stays escaped.
    {"string_with_escaped_NULL.json", "[\"A\\u0000B\"]"},
};

TEST(FfiConformance, TransformValues) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(data_dir("jsontestsuite-transform"))) {
    if (entry.path().extension() != ".json") continue;
    ++seen;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    auto expected = kTransform.find(name);
    ASSERT_NE(expected, kTransform.end()) << "no value recorded";
    const std::string text = c_argument(entry.path());
    if (expected->second) {
      EXPECT_EQ(call(quorvil_from_json, as_call_argument(text)), as_call_text(*expected->second));
      EXPECT_EQ(call(quorvil_serialize, in_skipped_key(text)), kEmptyCall);
    } else {
      EXPECT_EQ(call(quorvil_from_json, as_call_argument(text)), std::nullopt);
      EXPECT_EQ(call(quorvil_serialize, in_skipped_key(text)), std::nullopt);
    }
  }
  EXPECT_EQ(seen, static_cast<int>(kTransform.size()));
}

TEST(FfiConformance, EscapedNulAsAStringValue) {
  // As a string of its own the NUL would land in the text: null result.
  EXPECT_EQ(call(quorvil_from_json, as_call_argument("\"A\\u0000B\"")), std::nullopt);
  EXPECT_EQ(call(quorvil_from_json, as_call_argument("\"AB\"")), as_call_text("AB"));
  // The structured form carries it into the message text as well.
  EXPECT_EQ(call(quorvil_serialize, "{\"Call\":{\"function_name\":\"f\",\"arguments\":[[\"a\",\"A\\u0000B\"]]}}"),
            std::nullopt);
  // A paired surrogate escape is one character, written back as UTF-8.
  EXPECT_EQ(call(quorvil_from_json, as_call_argument("[\"\\ud834\\udd1e\"]")),
            as_call_text("[\"\xF0\x9D\x84\x9E\"]"));
}

// The texts the writer gives for the round-trip values, through from_json and
// back through to_json; every one reads back as the value it came from.
TEST(FfiConformance, NativeJsonRoundTrip) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(data_dir("nativejson-roundtrip"))) {
    if (entry.path().extension() != ".json") continue;
    ++seen;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string text = c_argument(entry.path());
    // Written exactly as given, but for the exponent's sign, always written.
    const std::string expected = name == "roundtrip27.json" ? "[1.7976931348623157e+308]" : text;

    auto imported = call(quorvil_from_json, as_call_argument(text));
    EXPECT_EQ(imported, as_call_text(expected));
    if (!imported) continue;
    // And back: the call's text exported to JSON holds the same value.
    auto document = call(quorvil_to_json, *imported);
    ASSERT_TRUE(document.has_value());
    auto tree = quorvil::json::read(*document);
    ASSERT_TRUE(tree.ok()) << *document;
    const auto* call_object = quorvil::json::find(tree.value().as_object(), "call");
    ASSERT_NE(call_object, nullptr) << *document;
    const auto* arguments = quorvil::json::find(call_object->as_object(), "arguments");
    ASSERT_NE(arguments, nullptr) << *document;
    // Call arguments are exported as their text; that text reads back as
    // the original value, bit for bit.
    const auto* argument = quorvil::json::find(arguments->as_object(), "a");
    ASSERT_NE(argument, nullptr) << *document;
    ASSERT_TRUE(argument->is_string()) << *document;
    EXPECT_EQ(argument->as_string(), expected);
    EXPECT_EQ(quorvil::json::read(argument->as_string()).value(), quorvil::json::read(text).value());
  }
  EXPECT_EQ(seen, 27);
}

}  // namespace
