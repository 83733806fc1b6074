#pragma once
// The frame every exported text function runs in: null and invalid UTF-8 are
// rejected (UTF-8 up front, or by a reader that checks it as it reads), any
// failure of the work (including allocation failure) becomes a null result,
// and nothing but a plain malloc'd string crosses the boundary.

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "ffi/result_buffer.h"

namespace quorvil::ffi {

// Copies the result into a new NUL-terminated allocation; null when the text
// holds a NUL, which a C string cannot carry.
inline char* hand_over(std::string_view text) noexcept {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return nullptr;
  auto* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

// `work` maps the checked argument text to the result text, or to nullopt on
// failure.
template <typename Work>
char* run_entry(const char* argument, Work&& work) noexcept {
  if (argument == nullptr) return nullptr;
  try {
    std::string_view text(argument);
    if (!utf8::is_valid(text)) return nullptr;
    std::optional<std::string> result = work(text);
    if (!result) return nullptr;
    return hand_over(*result);
  } catch (...) {
    return nullptr;
  }
}

// Who rejects an argument that is not UTF-8: the frame, before the work, or
// the work's own reader. The JSON tape reader meets every byte and checks the
// UTF-8 of strings as it scans them, and a byte of 0x80 or above anywhere
// else is not JSON: a second pass over the text would only repeat it.
enum class Utf8Check { Frame, Reader };

// For work that writes its result into a ResultBuffer (sized first from the
// argument), returning false on failure. The result is handed over
// unchecked: it must hold no NUL, as JSON text written by the library never
// does, and work whose text may hold one (notation from strings) fails on it.
template <Utf8Check check = Utf8Check::Frame, typename Size, typename Work>
char* run_entry_into_buffer(const char* argument, Size&& size, Work&& work) noexcept {
  if (argument == nullptr) return nullptr;
  try {
    std::string_view text(argument);
    if (check == Utf8Check::Frame && !utf8::is_valid(text)) return nullptr;
    ResultBuffer out(size(text));
    if (!work(text, out)) return nullptr;
    return out.release();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace quorvil::ffi
