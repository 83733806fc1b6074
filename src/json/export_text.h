#pragma once
// The document as compact JSON text: a sink that writes each event straight
// into an output buffer, in the library's one JSON text form (writer.h).
//
// `Out` hands out room at its end and takes back what was written, and takes
// a hint of the whole size:
//   char* room(std::size_t bytes);  void commit(const char* end);
//   void reserve(std::size_t bytes);
// (ffi::ResultBuffer, or StringOut below).

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast/message.h"
#include "core/growing.h"
#include "json/export_input.h"
#include "json/export_writer.h"
#include "json_codec/writer.h"
#include "parser/parser.h"

namespace quorvil::json {

template <typename Out>
class JsonTextSink {
 public:
  explicit JsonTextSink(Out& out) : out_(out) {}

  // A key made ahead is its written form, `"key":`, kept in one string.
  struct Key {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };

  Key make_key(std::string_view text) {
    const std::size_t offset = keys_.size();
    char* end = write_string(keys_.room(max_string_size(text.size()) + 1), text);
    *end++ = ':';
    keys_.commit(end);
    return Key{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(keys_.size() - offset)};
  }

  void begin_object() { open('{'); }
  void begin_array() { open('['); }
  void end_object() { close('}'); }
  void end_array() { close(']'); }

  void key(const Key& key) {
    char* p = out_.room(key.size + 1);
    *p = ',';
    p += comma_;
    out_.commit(copy_bytes(p, keys_.data() + key.offset, key.size));
    comma_ = false;
  }

  void key(std::string_view text) {
    if (text.size() > kMaxRoom) {
      separate();
      long_string(text);
      char* p = out_.room(1);
      *p++ = ':';
      out_.commit(p);
    } else {
      char* p = out_.room(2 + max_string_size(text.size()));
      *p = ',';
      p = write_string(p + comma_, text);
      *p++ = ':';
      out_.commit(p);
    }
    comma_ = false;
  }

  void null() { literal("null"); }
  void boolean(bool value) { literal(value ? std::string_view("true") : std::string_view("false")); }

  void uint_number(std::uint64_t value) {
    char* p = value_room(kMaxNumberSize);
    out_.commit(std::to_chars(p, p + kMaxNumberSize, value).ptr);
  }
  void int_number(std::int64_t value) {
    char* p = value_room(kMaxNumberSize);
    out_.commit(std::to_chars(p, p + kMaxNumberSize, value).ptr);
  }
  void float_number(double value) {
    char* p = value_room(kMaxNumberSize);
    out_.commit(write_float(p, value));
  }

  // Texts already in the written form are copied.
  void uint_text(std::string_view text) { literal(text); }
  void int_text(std::string_view text) { literal(text); }
  void float_text(std::string_view text) { literal(text); }

  void string(std::string_view text) {
    if (text.size() > kMaxRoom) {
      separate();
      long_string(text);
      comma_ = true;
      return;
    }
    char* p = value_room(max_string_size(text.size()));
    out_.commit(write_string(p, text));
  }

  bool failed() const { return false; }

 private:
  // Room is made for the worst case of an escaped string, six bytes a byte;
  // past this size a string is written a slice at a time instead.
  static constexpr std::size_t kMaxRoom = std::size_t{1} << 16;

  // Room for a value of at most `size` bytes after its separator.
  char* value_room(std::size_t size) {
    char* p = out_.room(size + 1);
    *p = ',';
    p += comma_;
    comma_ = true;
    return p;
  }

  void literal(std::string_view text) {
    char* p = value_room(text.size());
    out_.commit(copy_bytes(p, text.data(), text.size()));
  }


  void open(char bracket) {
    char* p = value_room(1);
    *p++ = bracket;
    out_.commit(p);
    comma_ = false;
  }

  void close(char bracket) {
    char* p = out_.room(1);
    *p++ = bracket;
    out_.commit(p);
    comma_ = true;
  }

  void separate() {
    if (!comma_) return;
    char* p = out_.room(1);
    *p++ = ',';
    out_.commit(p);
  }

  void long_string(std::string_view text) {
    constexpr std::size_t kSlice = kMaxRoom / 8;
    char* p = out_.room(1);
    *p++ = '"';
    out_.commit(p);
    for (std::size_t at = 0; at < text.size(); at += kSlice) {
      const std::string_view slice = text.substr(at, kSlice);
      out_.commit(write_escaped(out_.room(6 * slice.size()), slice));
    }
    p = out_.room(1);
    *p++ = '"';
    out_.commit(p);
  }

  Out& out_;
  GrowingText keys_;  // grows by half, not by doubling: the keys of a wide schema are many
  bool comma_ = false;  // a value came before in the open container
};

// Out over a std::string.
class StringOut {
 public:
  explicit StringOut(std::string& text) : text_(text) {}
  char* room(std::size_t bytes) {
    const std::size_t size = text_.size();
    if (text_.capacity() < size + bytes) text_.reserve(std::max(2 * text_.capacity(), size + bytes));
    text_.resize(size + bytes);
    return text_.data() + size;
  }
  void commit(const char* end) { text_.resize(static_cast<std::size_t>(end - text_.data())); }
  void reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  std::string& text_;
};

// Parses a text in the notation and appends the JSON text of its document to
// `out`; the parse error otherwise (`out` then holds an unknown part).
template <typename Out>
Result<void, Error> notation_to_json_text(std::string_view text, Out& out) {
  exporting::ExportCollector collector(text);
  if (auto parsed = parser::parse_into(text, collector); !parsed) return parsed;
  const exporting::ExportIndexes indexes(collector.finish());
  JsonTextSink<Out> sink(out);
  exporting::DocumentWriter<JsonTextSink<Out>> writer(indexes, sink);
  // Room made once, close to the final size, rather than doubled on the way.
  out.reserve(writer.text_estimate());
  writer.write();
  return {};
}

}  // namespace quorvil::json
