/*
 * Turns a stream of begin, key, value and end events into nested Python objects. Finished values
 * go through place(), which puts them in the innermost open container or, with none open, keeps
 * them as the document. open() parks the waiting key in the new frame and close() brings it back,
 * so a container enters its parent only once it is complete. Inside a dict, a key event must come
 * before each value.
 */
#include "lib/py_sink.h"

#include <algorithm>
#include <cstring>

#include "json/export_sink.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

// Frames are left only when the document was not completed; their containers have not reached a
// parent, so the sink still owns them.
PythonSink::~PythonSink() {
  for (const Frame& frame : open_) {
    Py_DECREF(frame.container);
    Py_XDECREF(frame.key);
  }
  for (const ShortString& entry : short_strings_) Py_XDECREF(entry.str);
}

PyObject* PythonSink::short_string(std::string_view text) {
  ShortString key;
  key.size = text.size();
  // Unused bytes stay zero, so equal texts give equal words, and the size separates texts that
  // differ only in trailing zero bytes. The text must have 1 to 16 bytes, which string() checks.
  std::memcpy(&key.head, text.data(), std::min<std::size_t>(text.size(), 8));
  if (text.size() > 8) std::memcpy(&key.tail, text.data() + 8, text.size() - 8);
  if (short_strings_.empty()) short_strings_.resize(256);
  const std::size_t mask = short_strings_.size() - 1;
  std::size_t i = hashing::siphash13(hash_key_, text) & mask;
  // Ends at a free slot at the latest: the table is never more than half full (4096 entries in
  // 8192 slots).
  for (;; i = (i + 1) & mask) {
    const ShortString& entry = short_strings_[i];
    if (entry.size == 0) break;
    if (entry.size == key.size && entry.head == key.head && entry.tail == key.tail) {
      ++short_string_hits_;
      return Py_NewRef(entry.str);
    }
  }
  PyObject* str = new_str(text);
  if (str == nullptr) return str;
  // A full table still answers for the texts it holds; a new one is returned unshared.
  if (short_string_count_ == kMaxShortStrings) {
    short_strings_off_ = short_string_hits_ < kMaxShortStrings;
    return str;
  }
  key.str = Py_NewRef(str);
  short_strings_[i] = key;
  // The 129th entry doubles 256 slots to 512.
  if (2 * ++short_string_count_ > short_strings_.size() && short_string_count_ < kMaxShortStrings) {
    grow_short_strings();
  }
  return str;
}

void PythonSink::grow_short_strings() {
  std::vector<ShortString> old(2 * short_strings_.size());
  old.swap(short_strings_);
  const std::size_t mask = short_strings_.size() - 1;
  for (const ShortString& entry : old) {
    if (entry.size == 0) continue;
    char text[16];
    std::memcpy(text, &entry.head, 8);
    std::memcpy(text + 8, &entry.tail, 8);
    std::size_t i = hashing::siphash13(hash_key_, {text, entry.size}) & mask;
    while (short_strings_[i].size != 0) i = (i + 1) & mask;
    short_strings_[i] = entry;
  }
}


PythonSink::Key PythonSink::make_key(std::string_view text) {
  if (failed_) return nullptr;
  Ref key = Ref::steal(new_str(text));
  // The hash is kept in the str: every dict of the call reuses it.
  if (!key || PyObject_Hash(key.get()) == -1) {
    failed_ = true;
    return nullptr;
  }
  keys_.push_back(std::move(key));
  return keys_.back().get();
}

void PythonSink::key(std::string_view text) {
  if (failed_) return;
  pending_key_ = Ref::steal(new_str(text));
  if (!pending_key_) failed_ = true;
}

void PythonSink::uint_text(std::string_view text) {
  uint_number(json::number_from_text<std::uint64_t>(text));
}
void PythonSink::int_text(std::string_view text) { int_number(json::number_from_text<std::int64_t>(text)); }
void PythonSink::float_text(std::string_view text) { float_number(json::number_from_text<double>(text)); }
void PythonSink::string(std::string_view text) {
  if (failed_) return;
  // For an empty text the subtraction wraps to the largest value, which keeps it out of the table,
  // where size 0 marks a free slot.
  place(text.size() - 1 < 16 && !short_strings_off_ ? short_string(text) : new_str(text));
}

void PythonSink::open(PyObject* container, bool is_dict) {
  if (failed_ || container == nullptr) {
    Py_XDECREF(container);
    failed_ = true;
    return;
  }
  open_.push_back(Frame{container, pending_key_.release(), is_dict});
}

void PythonSink::close() {
  if (failed_) return;
  const Frame frame = open_.back();
  open_.pop_back();
  pending_key_ = Ref::steal(frame.key);
  place(frame.container);
}

void PythonSink::place(PyObject* value) {
  if (failed_ || value == nullptr) {
    Py_XDECREF(value);
    failed_ = true;
    return;
  }
  Ref owned = Ref::steal(value);
  if (open_.empty()) {
    done_ = std::move(owned);
    return;
  }
  const Frame& top = open_.back();
  const int status = top.is_dict ? PyDict_SetItem(top.container, pending_key_.get(), value)
                                 : PyList_Append(top.container, value);
  if (status < 0) failed_ = true;
}

Ref PythonSink::take() {
  if (failed_) return {};
  return std::move(done_);
}

}  // namespace quorvil::py
