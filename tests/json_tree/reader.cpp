#include "json_tree/reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "json_codec/lexis.h"

namespace quorvil::json {

namespace {

// One open array or object. Only one of `array` / `object` is in use. Frames
// are kept per depth for the whole read, so their vectors keep their room
// from one container to the next; each closed container gets a vector of
// exactly its size.
struct Frame {
  bool is_object = false;
  Array array;
  Object object;
  std::string key;  // the key of the member whose value is being read
  std::vector<std::uint32_t> order;  // scratch for sorting members
};

bool key_less(const Member& a, const Member& b) { return a.key < b.key; }

// The members in key order, the last of repeated keys kept, each moved once
// into a vector of its own. Members are sorted through their indices, so a
// member is not moved on every step of the sort.
Object sorted_members(Object& members, std::vector<std::uint32_t>& order) {
  const std::size_t n = members.size();
  order.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  auto less = [&members](std::uint32_t a, std::uint32_t b) { return key_less(members[a], members[b]); };
  if (n <= 32) {
    // Insertion sort is stable and needs no buffer; records are small.
    for (std::size_t i = 1; i < n; ++i) {
      const std::uint32_t index = order[i];
      std::size_t j = i;
      for (; j > 0 && less(index, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = index;
    }
  } else {
    std::stable_sort(order.begin(), order.end(), less);
  }
  Object sorted;
  sorted.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Within a run of equal keys the stable sort kept text order: the last wins.
    if (i + 1 < n && members[order[i + 1]].key == members[order[i]].key) continue;
    sorted.push_back(std::move(members[order[i]]));
  }
  return sorted;
}

class TreeReader {
 public:
  TreeReader(std::string_view text, KeyOrder order)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        order_(order) {}

  Result<Value, Error> run() {
    Value value;
    if (!read_document(value)) {
      return fail(Error{ErrorCode::InvalidJson, error_, static_cast<std::size_t>(p_ - begin_)});
    }
    return value;
  }

 private:
  bool error(const char* message) {
    error_ = message;
    return false;
  }

  void skip_space() { p_ = lexis::skip_space(p_, end_); }

  bool read_document(Value& root) {
    // frames[0, depth) are the open containers.
    std::vector<Frame> frames;
    std::size_t depth = 0;
    Value value;
    for (;;) {
      // Read one value; containers push a frame and loop back for their first element.
      skip_space();
      if (p_ == end_) return error("unexpected end of text, expected a value");
      switch (*p_) {
        case '[':
        case '{': {
          if (depth >= static_cast<std::size_t>(kMaxDepth)) return error("nesting too deep");
          bool is_object = *p_ == '{';
          ++p_;
          if (depth == frames.size()) frames.emplace_back();
          Frame& frame = frames[depth++];
          frame.is_object = is_object;
          frame.array.clear();
          frame.object.clear();
          skip_space();
          if (p_ != end_ && *p_ == (is_object ? '}' : ']')) {
            ++p_;
            value = close(frame);
            --depth;
            break;
          }
          if (is_object && !read_key(frame.key)) return false;
          continue;
        }
        case '"': {
          std::string s;
          if (!read_string(s)) return false;
          value = Value(std::move(s));
          break;
        }
        case 't':
          if (!read_literal("true")) return false;
          value = Value(true);
          break;
        case 'f':
          if (!read_literal("false")) return false;
          value = Value(false);
          break;
        case 'n':
          if (!read_literal("null")) return false;
          value = Value(Null{});
          break;
        default:
          if (!read_number(value)) return false;
          break;
      }
      // A value is complete: hand it to the open containers, closing as many
      // as end here.
      for (;;) {
        if (depth == 0) {
          skip_space();
          if (p_ != end_) return error("unexpected text after the value");
          root = std::move(value);
          return true;
        }
        Frame& top = frames[depth - 1];
        if (top.is_object) {
          top.object.push_back(Member{std::move(top.key), std::move(value)});
        } else {
          top.array.push_back(std::move(value));
        }
        skip_space();
        if (p_ == end_) return error("unexpected end of text in a container");
        unsigned char c = *p_++;
        if (c == ',') {
          if (top.is_object && !read_key(top.key)) return false;
          break;
        }
        if (c != (top.is_object ? '}' : ']')) {
          --p_;
          return error(top.is_object ? "expected ',' or '}'" : "expected ',' or ']'");
        }
        value = close(top);
        --depth;
      }
    }
  }

  Value close(Frame& frame) {
    if (!frame.is_object) {
      Array elements;
      elements.reserve(frame.array.size());
      for (Value& element : frame.array) elements.push_back(std::move(element));
      return Value(std::move(elements));
    }
    if (order_ == KeyOrder::Sorted) return Value(sorted_members(frame.object, frame.order));
    Object members;
    members.reserve(frame.object.size());
    for (Member& member : frame.object) members.push_back(std::move(member));
    return Value(std::move(members));
  }

  // Reads `"key" :` of an object member.
  bool read_key(std::string& key) {
    skip_space();
    if (p_ == end_ || *p_ != '"') return error("expected a string key");
    key.clear();
    if (!read_string(key)) return false;
    skip_space();
    if (p_ == end_ || *p_ != ':') return error("expected ':'");
    ++p_;
    return true;
  }

  bool read_literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) {
      return error("invalid literal");
    }
    p_ += n;
    return true;
  }

  // `p_` is at the opening quotation mark.
  bool read_string(std::string& out) {
    ++p_;
    for (;;) {
      const unsigned char* run = p_;
      lexis::RunEnd stop;
      p_ = lexis::skip_plain(p_, end_, stop);
      switch (stop) {
        case lexis::RunEnd::End: return error("unterminated string");
        case lexis::RunEnd::BadUtf8: return error("invalid UTF-8 in string");
        case lexis::RunEnd::Control: return error("control character in string");
        case lexis::RunEnd::Quote:
        case lexis::RunEnd::Backslash: break;
      }
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      if (*p_++ == '"') return true;
      unsigned cp;
      if (const char* message = lexis::read_escape(p_, end_, cp)) return error(message);
      if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
      } else {
        char bytes[4];
        out.append(bytes, static_cast<std::size_t>(lexis::put_code_point(bytes, cp) - bytes));
      }
    }
  }

  bool read_number(Value& out) {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    bool integral;
    const char* message = nullptr;
    p_ = lexis::scan_number(p_, end_, integral, message);
    if (message != nullptr) return error(message);
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (integral) {
      if (negative) {
        if (last - first == 2 && first[1] == '0') {
          out = Value(-0.0);
          return true;
        }
        std::int64_t i;
        auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc() && r.ptr == last) {
          out = Value(i);
          return true;
        }
      } else {
        std::uint64_t u;
        auto r = std::from_chars(first, last, u);
        if (r.ec == std::errc() && r.ptr == last) {
          out = Value(u);
          return true;
        }
      }
    }
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) {
      out = Value(d);
      return true;
    }
    if (r.ec == std::errc::result_out_of_range && lexis::magnitude_below_one(first, last)) {
      out = Value(negative ? -0.0 : 0.0);
      return true;
    }
    return error("number out of range");
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  KeyOrder order_;
  const char* error_ = "";
};

}  // namespace

Result<Value, Error> read(std::string_view text, KeyOrder order) { return TreeReader(text, order).run(); }

}  // namespace quorvil::json
