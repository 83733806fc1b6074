#include "json_codec/tape_reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "core/utf8.h"
#include "json_codec/reader.h"
#include "json_codec/writer.h"

namespace quorvil::json {

namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char* put_code_point(char* out, unsigned cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Does any of the eight bytes end a plain run of string text: a control
// character, '"', '\\' or a byte from 0x80 up (checked as UTF-8)?
bool word_ends_run(std::uint64_t word) {
  return detail::word_needs_escape(word) || (word & 0x8080808080808080ull) != 0;
}

// Whether the text of a float (a valid JSON number with a fraction or an
// exponent) is exactly what the JSON writer writes for its value: plain
// notation, at most 15 significant digits, a magnitude in [1e-5, 1e15) or
// zero, and no trailing zero after the point except in a lone ".0".
// Decimals of at most 15 significant digits read back from a double as
// themselves, and the writer's shortest form of such a value is this text.
bool in_output_form(const unsigned char* p, const unsigned char* end) {
  if (*p == '-') ++p;
  const unsigned char* int_begin = p;
  while (p != end && is_digit(*p)) ++p;
  const auto int_digits = static_cast<std::size_t>(p - int_begin);
  if (p == end || *p != '.') return false;
  const unsigned char* frac_begin = ++p;
  while (p != end && is_digit(*p)) ++p;
  if (p != end) return false;  // an exponent
  const auto frac_digits = static_cast<std::size_t>(p - frac_begin);
  if (frac_digits == 1 && *frac_begin == '0') return int_digits <= 15;
  if (end[-1] == '0') return false;
  if (!(int_digits == 1 && *int_begin == '0')) return int_digits + frac_digits <= 15;
  std::size_t zeros = 0;
  while (frac_begin[zeros] == '0') ++zeros;
  return zeros <= 4 && frac_digits - zeros <= 15;
}

// Whether a valid JSON number text denotes a magnitude below 1, so that an
// out-of-range reading is an underflow to zero rather than an overflow.
bool magnitude_below_one(const char* p, const char* end) {
  if (*p == '-') ++p;
  long long point = 0;  // decimal exponent of the first significant digit
  bool seen = false;
  long long integer_digits = 0;
  const char* q = p;
  for (; q != end && *q >= '0' && *q <= '9'; ++q) {
    if (*q != '0' || seen) {
      seen = true;
      ++integer_digits;
    }
  }
  if (seen) {
    point = integer_digits - 1;
  } else if (q != end && *q == '.') {
    long long zeros = 0;
    for (++q; q != end && *q >= '0' && *q <= '9'; ++q) {
      if (*q != '0') {
        seen = true;
        break;
      }
      ++zeros;
    }
    point = -zeros - 1;
  }
  if (!seen) return true;  // zero never overflows
  while (q != end && *q != 'e' && *q != 'E') ++q;
  long long exponent = 0;
  if (q != end) {
    ++q;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    for (; q != end; ++q) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*q - '0');
    }
    if (neg) exponent = -exponent;
  }
  return point + exponent < 0;
}

class TapeReader {
 public:
  TapeReader(std::string_view text, Tape& tape)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        tape_(tape) {}

  bool run() {
    // About one node per 6 bytes of text is common; the tape grows past it.
    tape_.reserve(static_cast<std::size_t>(end_ - begin_) / 6 + 16);
    struct Frame {
      std::uint32_t index;
      std::uint32_t children;
      bool is_object;
    };
    Frame frames[kMaxDepth];
    int depth = 0;
    for (;;) {
      skip_space();
      if (p_ == end_) return false;
      switch (*p_) {
        case '[':
        case '{': {
          if (depth >= kMaxDepth) return false;
          const bool is_object = *p_ == '{';
          ++p_;
          const std::uint32_t index =
              tape_.push(is_object ? NodeKind::Object : NodeKind::Array, Node{0, 0});
          skip_space();
          if (p_ != end_ && *p_ == (is_object ? '}' : ']')) {
            ++p_;
            tape_.close(index, 0);
            break;
          }
          frames[depth++] = {index, 0, is_object};
          if (is_object && !read_key()) return false;
          continue;
        }
        case '"':
          if (!read_string()) return false;
          break;
        case 't':
          if (!read_literal("true", 4)) return false;
          tape_.push(NodeKind::True, Node{0, 0});
          break;
        case 'f':
          if (!read_literal("false", 5)) return false;
          tape_.push(NodeKind::False, Node{0, 0});
          break;
        case 'n':
          if (!read_literal("null", 4)) return false;
          tape_.push(NodeKind::Null, Node{0, 0});
          break;
        default:
          if (!read_number()) return false;
          break;
      }
      // A value is complete: count it in the open containers, closing as
      // many as end here.
      for (;;) {
        if (depth == 0) {
          skip_space();
          return p_ == end_;
        }
        Frame& top = frames[depth - 1];
        ++top.children;
        skip_space();
        if (p_ == end_) return false;
        const unsigned char c = *p_++;
        if (c == ',') {
          if (top.is_object && !read_key()) return false;
          break;
        }
        if (c != (top.is_object ? '}' : ']')) return false;
        tape_.close(top.index, top.children);
        --depth;
      }
    }
  }

 private:
  void skip_space() {
    while (p_ != end_ && is_space(*p_)) ++p_;
  }

  // `"key" :` of an object member.
  bool read_key() {
    skip_space();
    if (p_ == end_ || *p_ != '"') return false;
    if (!read_string()) return false;
    skip_space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  bool read_literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  std::uint32_t offset(const unsigned char* p) const { return static_cast<std::uint32_t>(p - begin_); }

  // `p_` is at the opening quotation mark. A string without escapes is
  // pointed at; one with escapes is decoded into the side text.
  bool read_string() {
    const unsigned char* start = ++p_;
    for (;;) {
      while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, 8);
        if (word_ends_run(word)) break;
        p_ += 8;
      }
      while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        tape_.push(NodeKind::String, Node{offset(start), offset(p_) - offset(start)});
        ++p_;
        return true;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8::sequence_length(p_, end_);
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      if (c < 0x20) return false;
      return read_escaped_string(start);
    }
  }

  // The rest of a string from its first backslash at `p_`, decoded into the
  // side text together with the plain run before it.
  bool read_escaped_string(const unsigned char* start) {
    GrowingText& side = tape_.side();
    const std::size_t first = side.size();
    side.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
    const unsigned char* run = p_;
    for (;;) {
      while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        side.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
        ++p_;
        tape_.push(NodeKind::String,
                   Node{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(side.size() - first)},
                   kInSide);
        return true;
      }
      if (c >= 0x80) {
        const std::size_t n = utf8::sequence_length(p_, end_);
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      if (c < 0x20) return false;
      side.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      ++p_;
      if (p_ == end_) return false;
      char decoded;
      switch (*p_++) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': {
          unsigned cp;
          if (!read_hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // lone low surrogate
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          char* at = side.room(4);
          side.commit(put_code_point(at, cp));
          run = p_;
          continue;
        }
        default:
          return false;
      }
      side.push_back(decoded);
      run = p_;
    }
  }

  bool read_hex4(unsigned& cp) {
    if (end_ - p_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex_value(p_[i]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }

  bool read_number() {
    const unsigned char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !is_digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      integral = false;
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integral = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    const auto length = static_cast<std::uint32_t>(p_ - start);
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (integral) {
      // Up to 18 digits always fit; longer ones are checked.
      const std::size_t digits = length - (negative ? 1 : 0);
      if (negative && digits == 1 && start[1] == '0') {
        tape_.push_float(-0.0);
        return true;
      }
      bool fits = digits <= 18;
      if (!fits) {
        if (negative) {
          std::int64_t i;
          auto r = std::from_chars(first, last, i);
          fits = r.ec == std::errc() && r.ptr == last;
        } else {
          std::uint64_t u;
          auto r = std::from_chars(first, last, u);
          fits = r.ec == std::errc() && r.ptr == last;
        }
      }
      if (fits) {
        tape_.push(NodeKind::Int, Node{offset(start), length});
        return true;
      }
    } else if (in_output_form(start, p_)) {
      tape_.push(NodeKind::FloatText, Node{offset(start), length});
      return true;
    }
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) {
      tape_.push_float(d);
      return true;
    }
    if (r.ec == std::errc::result_out_of_range && magnitude_below_one(first, last)) {
      tape_.push_float(negative ? -0.0 : 0.0);
      return true;
    }
    return false;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  Tape& tape_;
};

}  // namespace

bool read_tape(std::string_view text, Tape& tape) {
  if (text.size() > kMaxTapeSize) return false;
  return TapeReader(text, tape).run();
}

}  // namespace quorvil::json
