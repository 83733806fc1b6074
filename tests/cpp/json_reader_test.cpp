/*
 * Reads JSON texts with the tree reader and checks what is accepted, how values come out when
 * written back, and where errors point. Hand-written cases cover numbers, escapes, UTF-8, nesting
 * depth and repeated keys. Two further tests walk the jsontestsuite directory under
 * QUORVIL_TEST_DATA: one holds the tree reader to the verdict in each file's name or to the
 * decision table, the other requires the tape reader to agree with the tree reader on acceptance
 * and on the error offset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "json_codec/tape_reader.h"
#include "json_tree/reader.h"
#include "json_tree/writer.h"

namespace quorvil::json {
namespace {

// The compact text of what the reader made, or "error".
std::string reread(std::string_view text, KeyOrder order = KeyOrder::Sorted) {
  // With the default Sorted order, members come back in byte order of their keys and a repeated
  // key keeps its last value, so the expected texts differ from the input in both respects.
  auto r = read(text, order);
  // The bare word cannot be mistaken for a result, since a JSON string would be written with its
  // quotes.
  return r ? to_text(r.value()) : "error";
}

// The number cases sit on the edges of the 64-bit types: 18446744073709551615 stays an exact
// integer, while one more turns into the float 1.8446744073709552e+19; -9223372036854775808 stays
// exact and one less becomes a float. Values too small for a double become zero but keep their
// sign, as -1e-400 gives -0.0.
TEST(JsonReader, AcceptedTexts) {
  struct Case {
    std::string text, written;
  } cases[] = {
      {" \t\r\n[1, -2 ,3.5e0 ]\n", "[1,-2,3.5]"},
      {"true", "true"},
      {"null", "null"},
      {"\"x\"", "\"x\""},
      {"{\"b\":1,\"a\":{\"c\":[]}}", "{\"a\":{\"c\":[]},\"b\":1}"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"a\":0,\"a\":-0}", "{\"a\":-0.0}"},
      {"{\"b\":1,\"B\":2,\"\":3}", "{\"\":3,\"B\":2,\"b\":1}"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"10000000000000000999", "10000000000000000999"},
      {"-0", "-0.0"},
      {"-0.0", "-0.0"},
      {"1.0", "1.0"},
      {"1E6", "1000000.0"},
      {"1E-999", "0.0"},
      {"-1e-400", "-0.0"},
      {"0.0000000000000000000000000000001e-400", "0.0"},
      {"5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"\"\\u00e9\\ud83d\\ude00\\/\\b\"", "\"\xC3\xA9\xF0\x9F\x98\x80/\\b\""},
      {"\"A\\u0000B\"", "\"A\\u0000B\""},
      {"\"\xE2\x82\xAC\"", "\"\xE2\x82\xAC\""},
  };
  for (const auto& c : cases) EXPECT_EQ(reread(c.text), c.written) << c.text;
}

// Non-negative integers are UInt and negative ones Int. "-0" has to be a Float, because an integer
// could not keep its sign.
TEST(JsonReader, NumbersKeepTheirKind) {
  EXPECT_EQ(read("7").value().kind(), Kind::UInt);
  EXPECT_EQ(read("-7").value().kind(), Kind::Int);
  EXPECT_EQ(read("7.0").value().kind(), Kind::Float);
  EXPECT_EQ(read("-0").value().kind(), Kind::Float);
}

TEST(JsonReader, RejectedTexts) {
  // The two texts with a NUL byte need an explicit length: built from the bare literal, "1\0"
  // would shrink to "1" and be accepted. The raw byte cases are, in order, an overlong form, an
  // encoded surrogate, a code point above U+10FFFF, a truncated sequence and a byte-order mark.
  const std::string cases[] = {
      "", " ", "[1,]", "[1 2]", "{\"a\"}", "{\"a\":1,}", "{a:1}", "[01]", "[+1]", "[.5]", "[1.]",
      "[1e]", "[0x10]", "NaN", "[Infinity]", "1e400", "-1e400", "[1] x", "tru", "nul", "\"abc",
      "\"\\x\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\u12\"", "\"a\tb\"",
      std::string("\"a\0b\"", 5), std::string("1\0", 2), "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\xEF\xBB\xBF{}", "'x'", "[1]]", "{}}",
  };
  for (const auto& c : cases) EXPECT_EQ(reread(c), "error") << c;
}

TEST(JsonReader, NestingStopsAt127Levels) {
  for (char open : {'[', '{'}) {
    // Wraps the number 1 in the given count of containers: nested(2) for '{' gives {"k":{"k":1}}.
    // The number itself adds no level, so 127 containers around it still read.
    auto nested = [open](int depth) {
      std::string text;
      for (int i = 0; i < depth; ++i) text += open == '[' ? "[" : "{\"k\":";
      text += "1";
      for (int i = 0; i < depth; ++i) text += open == '[' ? "]" : "}";
      return text;
    };
    EXPECT_TRUE(read(nested(127)).ok()) << open;
    EXPECT_FALSE(read(nested(128)).ok()) << open;
  }
  EXPECT_FALSE(read(std::string(100000, '[')).ok());
  // The brackets balance here, so depth is the only ground for refusal; the line before is also
  // unterminated.
  EXPECT_FALSE(read(std::string(100000, '[') + std::string(100000, ']')).ok());
}

// Sorted order would leave two members here, with b as 3; TextOrder must keep all three where they
// stood.
TEST(JsonReader, TextOrderKeepsRepeatsAsWritten) {
  auto r = read("{\"b\":1,\"a\":2,\"b\":3}", KeyOrder::TextOrder);
  ASSERT_TRUE(r.ok());
  const Object& o = r.value().as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].key, "b");
  EXPECT_EQ(o[1].key, "a");
  EXPECT_EQ(o[2].key, "b");
  EXPECT_EQ(o[2].value, Value(std::uint64_t{3}));
}

// Offsets count bytes from zero: in "[1, x]" the x is byte 4.
TEST(JsonReader, ErrorCarriesTheOffset) {
  auto r = read("[1, x]");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().offset, 4u);
  EXPECT_FALSE(r.error().text.empty());
}

// Binary mode and stream-buffer iterators deliver every byte unchanged, whitespace and NUL
// included, which the encoding cases depend on.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the reader does with the files whose handling JSON leaves open, and why.
const std::map<std::string, bool> kImplementationDefined = {
    // Doubles that underflow read as zero; only overflow is an error.
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},   // integers beyond 64 bits become floats
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    // Beyond the double range: an error.
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", false},
    {"i_number_pos_double_huge_exp.json", false},
    {"i_number_real_neg_overflow.json", false},
    {"i_number_real_pos_overflow.json", false},
    // Lone surrogate escapes cannot become UTF-8 text: an error.
    {"i_object_key_lone_2nd_surrogate.json", false},
    {"i_string_1st_surrogate_but_2nd_missing.json", false},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
    {"i_string_incomplete_surrogate_and_escape_valid.json", false},
    {"i_string_incomplete_surrogate_pair.json", false},
    {"i_string_incomplete_surrogates_escape_valid.json", false},
    {"i_string_invalid_lonely_surrogate.json", false},
    {"i_string_invalid_surrogate.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", false},
    {"i_string_lone_second_surrogate.json", false},
    // Text must be strict UTF-8: invalid bytes, overlong forms, encoded
    // surrogates, UTF-16 and a byte-order mark are errors.
    {"i_string_UTF-16LE_with_BOM.json", false},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", false},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", false},
    {"i_string_overlong_sequence_2_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_UTF-8_BOM_empty_object.json", false},
    // Deeper than 127 levels.
    {"i_structure_500_nested_arrays.json", false},
};

// The first letter of a file's name decides: y must be accepted, n must be refused, and any other
// name needs an entry in kImplementationDefined.
TEST(JsonReader, ConformanceCorpus) {
  std::filesystem::path dir = std::filesystem::path(QUORVIL_TEST_DATA) / "jsontestsuite";
  int seen = 0, implementation_defined = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    ++seen;
    bool accepted = read(file_bytes(entry.path())).ok();
    switch (name[0]) {
      case 'y': EXPECT_TRUE(accepted) << name; break;
      case 'n': EXPECT_FALSE(accepted) << name; break;
      default: {
        auto it = kImplementationDefined.find(name);
        // This must stop the test, since the next line dereferences the iterator.
        ASSERT_NE(it, kImplementationDefined.end()) << "no decision recorded for " << name;
        EXPECT_EQ(accepted, it->second) << name;
        ++implementation_defined;
      }
    }
  }
  // Without a fixed count, an incomplete corpus directory would pass unnoticed.
  EXPECT_EQ(seen, 318);
  // File names are unique and each was found in the table, so equal counts prove that no table
  // entry lacks its file.
  EXPECT_EQ(implementation_defined, static_cast<int>(kImplementationDefined.size()));
}

// The tape reader (the C face's) refuses what the tree reader refuses, and
// its error points at the same byte.
TEST(JsonReader, TapeReaderFailsAtTheSameByte) {
  std::filesystem::path dir = std::filesystem::path(QUORVIL_TEST_DATA) / "jsontestsuite";
  int refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string text = file_bytes(entry.path());
    const std::string name = entry.path().filename().string();
    auto tree = read(text);
    Tape tape(text);
    auto taped = read_tape(text, tape);
    // Stops the test on disagreement, because the comparisons below read the error of both results
    // and so need both to have failed.
    ASSERT_EQ(taped.ok(), tree.ok()) << name;
    if (tree) continue;
    ++refused;
    EXPECT_EQ(taped.error().code, ErrorCode::InvalidJson) << name;
    EXPECT_EQ(taped.error().offset, tree.error().offset) << name;
  }
  EXPECT_GT(refused, 188);  // every n_ file and the refused i_ files
}

}  // namespace
}  // namespace quorvil::json
