/*
 * Builds nested Python objects from a stream of begin, key, value and end events, with a stack of
 * open containers. place() is where values are stored and where a failed creation, seen as null,
 * stops the build. Each string event makes its own str.
 */
#include "lib/python_sink.h"

#include <charconv>

#include "lib/text_argument.h"

namespace quorvil::py {

namespace {

template <typename Number>
Number read_text(std::string_view text) {
  Number value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

// Containers still open here were never handed to a parent, so their references and those of their
// parked keys are dropped one by one.
PythonSink::~PythonSink() {
  for (const Frame& frame : open_) {
    Py_DECREF(frame.container);
    Py_XDECREF(frame.key);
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
  // The pointer stays good when keys_ grows, since only the Ref moves, not the str.
  return keys_.back().get();
}

void PythonSink::key(std::string_view text) {
  if (failed_) return;
  pending_key_ = Ref::steal(new_str(text));
  if (!pending_key_) failed_ = true;
}

void PythonSink::uint_text(std::string_view text) { uint_number(read_text<std::uint64_t>(text)); }
void PythonSink::int_text(std::string_view text) { int_number(read_text<std::int64_t>(text)); }
void PythonSink::float_text(std::string_view text) { float_number(read_text<double>(text)); }
void PythonSink::string(std::string_view text) { place(new_str(text)); }

void PythonSink::open(PyObject* container, bool is_dict) {
  if (failed_ || container == nullptr) {
    Py_XDECREF(container);
    failed_ = true;
    return;
  }
  // Releasing the key leaves none pending, so values inside a list carry no key.
  open_.push_back(Frame{container, pending_key_.release(), is_dict});
}

void PythonSink::close() {
  if (failed_) return;
  const Frame frame = open_.back();
  open_.pop_back();
  // The container's own key must be back before place() adds it to the parent dict.
  pending_key_ = Ref::steal(frame.key);
  place(frame.container);
}

void PythonSink::place(PyObject* value) {
  if (failed_ || value == nullptr) {
    Py_XDECREF(value);
    failed_ = true;
    return;
  }
  // Neither the dict nor the list call takes over the reference, so this one is dropped on return.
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
