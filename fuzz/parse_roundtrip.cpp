// Text -> parse -> serialize -> parse. The joined canonical text of what the
// parser read is a fixed point: when the messages keep to the serializer's
// read-back limits it parses to the same messages, except that a cell or a
// value holding a lone carriage return comes back as the literal it is
// written as (and writing them again gives the same text).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "core/utf8.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvil;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = parser::parse(text);
  if (!first) return 0;
  const std::string canonical = fuzz::join_dsl(first.value());

  auto second = parser::parse(canonical);
  // Both faces refuse text that is not UTF-8, and a literal cell is read back
  // as JSON, which holds UTF-8 only: the read-back property is for valid text.
  if (fuzz::keeps_read_back_limits(first.value()) && utf8::is_valid(text)) {
    fuzz::check(second.ok(), "canonical text of parsed messages does not parse", canonical);
    fuzz::check(fuzz::reads_back(first.value(), second.value()), "canonical text parses to other messages",
                canonical);
    return 0;
  }
  // Beyond the limits the text may lose or move lines; once what it reads
  // as keeps the limits, that is a fixed point.
  if (second && fuzz::keeps_read_back_limits(second.value())) {
    const std::string again = fuzz::join_dsl(second.value());
    auto third = parser::parse(again);
    fuzz::check(third.ok() && third.value() == second.value(), "second round is not a fixed point", again);
  }
  return 0;
}
