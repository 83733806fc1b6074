#include "json_codec/tape_reader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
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

using Byte = unsigned char;

// A string's rest from its first backslash, decoded into the side text
// together with the plain run before it; kept out of line, so that the
// common string without escapes is read inline. `end` is past the closing
// quotation mark, or null with `stopped` where reading stopped.
struct Escaped {
  const Byte* end;
  const Byte* stopped;
  std::uint32_t first;
  std::uint32_t size;
};

[[gnu::noinline]] Escaped read_escaped(GrowingText& side, const Byte* run, const Byte* p, const Byte* end) {
  const std::size_t first = side.size();
  for (;;) {
    side.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (*p == '"') {
      return {p + 1, nullptr, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(side.size() - first)};
    }
    ++p;
    unsigned cp;
    if (lexis::read_escape(p, end, cp) != nullptr) return {nullptr, p, 0, 0};
    if (cp < 0x80) {
      side.push_back(static_cast<char>(cp));
    } else {
      side.commit(lexis::put_code_point(side.room(4), cp));
    }
    run = p;
    lexis::RunEnd stop;
    p = lexis::skip_plain(p, end, stop);
    if (stop != lexis::RunEnd::Quote && stop != lexis::RunEnd::Backslash) return {nullptr, p, 0, 0};
  }
}

[[gnu::noinline]] Tape::Fill more_room(Tape& tape, std::uint32_t size) { return tape.fill_more(size); }

// Reads the whole text into the tape. The position and where the tape's
// blocks stand are local variables, so that they stay in registers; on a
// failure, `stopped` is where reading stopped.
bool read_text(const Byte* const begin, const Byte* const end, Tape& tape, std::size_t& stopped) {
  const Byte* p = begin;
  // About one node per 6 bytes of text is common; the tape grows past it.
  Tape::Fill out = tape.fill_start(static_cast<std::size_t>(end - begin) / 6 + 16);
  auto fail = [&]() __attribute__((always_inline)) {
    tape.fill_end(out.size);
    stopped = static_cast<std::size_t>(p - begin);
    return false;
  };
  auto push = [&](NodeKind kind, Node node, std::uint8_t flags = 0) __attribute__((always_inline)) {
    if (out.size == out.capacity) out = more_room(tape, out.size);
    out.nodes[out.size] = node;
    out.kinds[out.size] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | flags);
    return out.size++;
  };
  auto push_float = [&](double value) __attribute__((always_inline)) {
    Node node;
    std::memcpy(&node, &value, sizeof node);
    push(NodeKind::Float, node);
  };
  auto offset = [&](const Byte* at) __attribute__((always_inline)) { return static_cast<std::uint32_t>(at - begin); };
  auto skip_space = [&]() __attribute__((always_inline)) { p = lexis::skip_space(p, end); };

  // `p` is at the opening quotation mark. A string without escapes is
  // pointed at; one with escapes is decoded into the side text.
  auto read_string = [&]() __attribute__((always_inline)) {
    const Byte* start = ++p;
    lexis::RunEnd stop;
    p = lexis::skip_plain(p, end, stop);
    if (stop == lexis::RunEnd::Quote) {
      push(NodeKind::String, Node{offset(start), offset(p) - offset(start)});
      ++p;
      return true;
    }
    if (stop != lexis::RunEnd::Backslash) return false;
    const Escaped escaped = read_escaped(tape.side(), start, p, end);
    if (escaped.end == nullptr) {
      p = escaped.stopped;
      return false;
    }
    p = escaped.end;
    push(NodeKind::String, Node{escaped.first, escaped.size}, kInSide);
    return true;
  };

  // `"key" :` of an object member.
  auto read_key = [&]() __attribute__((always_inline)) {
    skip_space();
    if (p == end || *p != '"') return false;
    if (!read_string()) return false;
    skip_space();
    if (p == end || *p != ':') return false;
    ++p;
    return true;
  };

  auto read_literal = [&](const char* word, std::size_t n) __attribute__((always_inline)) {
    if (static_cast<std::size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
    p += n;
    return true;
  };

  auto read_number = [&]() __attribute__((always_inline)) {
    const Byte* start = p;
    const bool negative = *p == '-';
    bool integral;
    const char* error = nullptr;
    p = lexis::scan_number(p, end, integral, error);
    if (error != nullptr) return false;
    const auto length = static_cast<std::uint32_t>(p - start);
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p);
    if (integral) {
      // Up to 18 digits always fit; longer ones are checked.
      const std::size_t digits = length - (negative ? 1 : 0);
      if (negative && digits == 1 && start[1] == '0') {
        push_float(-0.0);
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
        push(NodeKind::Int, Node{offset(start), length});
        return true;
      }
    } else if (in_output_form(start, p)) {
      push(NodeKind::FloatText, Node{offset(start), length});
      return true;
    }
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc() && r.ptr == last) {
      push_float(d);
      return true;
    }
    if (r.ec == std::errc::result_out_of_range && lexis::magnitude_below_one(first, last)) {
      push_float(negative ? -0.0 : 0.0);
      return true;
    }
    return false;
  };

  struct Frame {
    std::uint32_t index;
    std::uint32_t children;
    bool is_object;
  };
  Frame frames[kMaxDepth];
  int depth = 0;
  for (;;) {
    skip_space();
    if (p == end) return fail();
    switch (*p) {
      case '[':
      case '{': {
        if (depth >= kMaxDepth) return fail();
        const bool is_object = *p == '{';
        ++p;
        const std::uint32_t index = push(is_object ? NodeKind::Object : NodeKind::Array, Node{0, 0});
        skip_space();
        if (p != end && *p == (is_object ? '}' : ']')) {
          ++p;
          out.nodes[index] = {0, out.size};
          break;
        }
        frames[depth++] = {index, 0, is_object};
        if (is_object && !read_key()) return fail();
        continue;
      }
      case '"':
        if (!read_string()) return fail();
        break;
      case 't':
        if (!read_literal("true", 4)) return fail();
        push(NodeKind::True, Node{0, 0});
        break;
      case 'f':
        if (!read_literal("false", 5)) return fail();
        push(NodeKind::False, Node{0, 0});
        break;
      case 'n':
        if (!read_literal("null", 4)) return fail();
        push(NodeKind::Null, Node{0, 0});
        break;
      default:
        if (!read_number()) return fail();
        break;
    }
    // A value is complete: count it in the open containers, closing as
    // many as end here.
    for (;;) {
      if (depth == 0) {
        skip_space();
        if (p != end) return fail();
        tape.fill_end(out.size);
        return true;
      }
      Frame& top = frames[depth - 1];
      ++top.children;
      skip_space();
      if (p == end) return fail();
      const Byte c = *p++;
      if (c == ',') {
        if (top.is_object && !read_key()) return fail();
        break;
      }
      if (c != (top.is_object ? '}' : ']')) {
        --p;  // the error is at the byte that is neither
        return fail();
      }
      out.nodes[top.index] = {top.children, out.size};
      --depth;
    }
  }
}

}  // namespace

Result<void, Error> read_tape(std::string_view text, Tape& tape) {
  if (text.size() > kMaxTapeSize) return fail(Error{ErrorCode::InvalidJson, "JSON text of 4 GiB or more", 0});
  const auto* begin = reinterpret_cast<const Byte*>(text.data());
  std::size_t stopped = 0;
  if (!read_text(begin, begin + text.size(), tape, stopped)) {
    return fail(Error{ErrorCode::InvalidJson, "invalid JSON", stopped});
  }
  return {};
}

}  // namespace quorvil::json
