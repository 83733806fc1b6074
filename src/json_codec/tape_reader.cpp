#include "json_codec/tape_reader.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "json_codec/depth_limit.h"
#include "json_codec/lexis.h"

namespace quorvil::json {

namespace {

using lexis::is_digit;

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

class TapeReader {
 public:
  TapeReader(std::string_view text, Tape& tape)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        tape_(tape) {}

  // Where reading stopped, after run() failed.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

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
        if (c != (top.is_object ? '}' : ']')) {
          --p_;  // the error is at the byte that is neither
          return false;
        }
        tape_.close(top.index, top.children);
        --depth;
      }
    }
  }

 private:
  void skip_space() { p_ = lexis::skip_space(p_, end_); }

  // `"key" :` of an object member.
  [[gnu::always_inline]] bool read_key() {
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
  [[gnu::always_inline]] bool read_string() {
    const unsigned char* start = ++p_;
    lexis::RunEnd stop;
    p_ = lexis::skip_plain(p_, end_, stop);
    switch (stop) {
      case lexis::RunEnd::Quote:
        tape_.push(NodeKind::String, Node{offset(start), offset(p_) - offset(start)});
        ++p_;
        return true;
      case lexis::RunEnd::Backslash:
        return read_escaped_string(start);
      default:
        return false;
    }
  }

  // The rest of a string from its first backslash at `p_`, decoded into the
  // side text together with the plain run before it. Kept out of line, so
  // that the common string without escapes is read inline.
  [[gnu::noinline]] bool read_escaped_string(const unsigned char* start) {
    GrowingText& side = tape_.side();
    const std::size_t first = side.size();
    const unsigned char* run = start;
    for (;;) {
      side.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
      if (*p_ == '"') {
        ++p_;
        tape_.push(NodeKind::String,
                   Node{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(side.size() - first)},
                   kInSide);
        return true;
      }
      ++p_;
      unsigned cp;
      if (lexis::read_escape(p_, end_, cp) != nullptr) return false;
      if (cp < 0x80) {
        side.push_back(static_cast<char>(cp));
      } else {
        side.commit(lexis::put_code_point(side.room(4), cp));
      }
      run = p_;
      lexis::RunEnd stop;
      p_ = lexis::skip_plain(p_, end_, stop);
      if (stop != lexis::RunEnd::Quote && stop != lexis::RunEnd::Backslash) return false;
    }
  }

  bool read_number() {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    bool integral;
    const char* error = nullptr;
    p_ = lexis::scan_number(p_, end_, integral, error);
    if (error != nullptr) return false;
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
    if (r.ec == std::errc::result_out_of_range && lexis::magnitude_below_one(first, last)) {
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

Result<void, Error> read_tape(std::string_view text, Tape& tape) {
  if (text.size() > kMaxTapeSize) return fail(Error{ErrorCode::InvalidJson, "JSON text of 4 GiB or more", 0});
  TapeReader reader(text, tape);
  if (!reader.run()) return fail(Error{ErrorCode::InvalidJson, "invalid JSON", reader.offset()});
  return {};
}

}  // namespace quorvil::json
