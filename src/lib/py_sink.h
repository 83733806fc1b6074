#pragma once
// The JSON document as Python objects, built as the export writes it: dicts
// (keys inserted in the order written, which is ascending byte order), lists,
// int, float, str, bool and None. No tree of the document exists besides the
// Python objects themselves.
//
// Keys that the export knows ahead (field names, labels) are made once per
// call, with their hash computed, and shared by every dict of the call; they
// are dropped with the sink. Short strings are shared too: cells repeat (a
// category, a status, a date), and a str made once per call and text costs
// less than one per cell, in time and in memory. After the first failure of
// the interpreter the sink ignores all further events and reports failed();
// take() is then null with that error set.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/keyed_hash.h"
#include "lib/py_ref.h"

namespace quorvil::py {

class PythonSink {
 public:
  using Key = PyObject*;  // borrowed from the sink

  PythonSink() = default;
  PythonSink(const PythonSink&) = delete;
  PythonSink& operator=(const PythonSink&) = delete;
  ~PythonSink();

  Key make_key(std::string_view text);

  void begin_object() { open(PyDict_New(), true); }
  void begin_array() { open(PyList_New(0), false); }
  void end_object() { close(); }
  void end_array() { close(); }

  void key(Key key) {
    if (failed_) return;
    pending_key_ = Ref::borrow(key);
  }
  void key(std::string_view text);

  void null() { place(Py_NewRef(Py_None)); }
  void boolean(bool value) { place(Py_NewRef(value ? Py_True : Py_False)); }
  void uint_number(std::uint64_t value) { place(PyLong_FromUnsignedLongLong(value)); }
  void int_number(std::int64_t value) { place(PyLong_FromLongLong(value)); }
  void float_number(double value) { place(PyFloat_FromDouble(value)); }
  void uint_text(std::string_view text);
  void int_text(std::string_view text);
  void float_text(std::string_view text);
  void string(std::string_view text);

  bool failed() const { return failed_; }

  // The document, or null with the interpreter's error set.
  Ref take();

 private:
  // An open dict or list, and the key it goes under in its parent (null in
  // a list or at the top).
  struct Frame {
    PyObject* container;
    PyObject* key;
    bool is_dict;
  };

  void open(PyObject* container, bool is_dict);
  void close();
  // Takes over `value` (a new reference, or null after a failed call).
  void place(PyObject* value);

  // Strings of 1 to 16 bytes already made in this call, by text: open
  // addressing over a table that doubles up to kMaxShortStrings entries and
  // then stops taking new ones, hashed with the process's secret (the texts
  // come from the input). Once full, if most strings looked up were
  // new (keys, hashes, names), the table is no longer consulted.
  struct ShortString {
    std::uint64_t head = 0;  // the text, zero-padded
    std::uint64_t tail = 0;
    std::size_t size = 0;    // 0: empty slot
    PyObject* str = nullptr;
  };
  static constexpr std::size_t kMaxShortStrings = std::size_t{1} << 12;
  PyObject* short_string(std::string_view text);
  void grow_short_strings();

  std::vector<Frame> open_;  // owned references
  std::vector<ShortString> short_strings_;  // owned references
  std::size_t short_string_count_ = 0;
  std::size_t short_string_hits_ = 0;
  bool short_strings_off_ = false;
  hashing::Key hash_key_ = hashing::process_key();
  std::vector<Ref> keys_;    // keys made ahead
  Ref pending_key_;          // the key of the next member of the innermost dict
  Ref done_;
  bool failed_ = false;
};

}  // namespace quorvil::py
