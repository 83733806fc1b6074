// JSON text -> read -> write -> read. What the reader accepts, the writer
// writes as text the reader accepts again, to the same value (floats by bit
// pattern), and writing that value gives the same text. Both key orders.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "fuzz_support.h"
#include "json_tree/reader.h"
#include "json_tree/writer.h"

namespace {

void round_trip(std::string_view text, quorvil::json::KeyOrder order) {
  using namespace quorvil;
  auto first = json::read(text, order);
  if (!first) return;
  fuzz::check(utf8::is_valid(text), "reader accepted text that is not UTF-8", text);
  const std::string written = json::to_text(first.value());
  auto second = json::read(written, order);
  fuzz::check(second.ok(), "reader rejects the writer's text", written);
  fuzz::check(second.value() == first.value(), "written value reads back as another value", written);
  fuzz::check(json::to_text(second.value()) == written, "second write differs from the first", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip(text, quorvil::json::KeyOrder::Sorted);
  round_trip(text, quorvil::json::KeyOrder::TextOrder);
  return 0;
}
