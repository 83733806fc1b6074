#pragma once
// An owning reference to a Python object. Every object the module creates or
// borrows and keeps beyond one expression lives in one of these, so that each
// early return releases exactly what it holds.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <vector>

namespace quorvil::py {

class Ref {
 public:
  Ref() noexcept = default;
  // Takes over a new reference (may be null after a failed call).
  static Ref steal(PyObject* object) noexcept {
    Ref r;
    r.object_ = object;
    return r;
  }
  // Adds a reference to a borrowed object.
  static Ref borrow(PyObject* object) noexcept {
    Py_XINCREF(object);
    return steal(object);
  }

  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      PyObject* old = object_;
      object_ = other.object_;
      other.object_ = nullptr;
      Py_XDECREF(old);
    }
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const noexcept { return object_; }
  // Hands the reference to the caller (e.g. as a function's return value).
  PyObject* release() noexcept {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  PyObject* object_ = nullptr;
};

// Strong references to many objects, released together: what keeps the strs
// alive whose UTF-8 a reader keeps as views until the call is done, whatever
// Python code run meanwhile (a __getitem__, an __iter__) drops.
//
// Its array is kept for the next Refs made on the thread (up to kKept
// objects), so that a large message does not take fresh pages every call.
class Refs {
 public:
  static constexpr std::size_t kKept = std::size_t{1} << 18;

  Refs() { objects_.swap(spare()); }
  Refs(const Refs&) = delete;
  Refs& operator=(const Refs&) = delete;
  ~Refs() {
    for (PyObject* object : objects_) Py_DECREF(object);
    std::vector<PyObject*>& kept = spare();
    if (kept.capacity() == 0 && objects_.capacity() <= kKept) {
      objects_.clear();
      kept.swap(objects_);
    }
  }

  void hold(PyObject* object) {
    objects_.push_back(object);  // first, so that a failed push holds nothing
    Py_INCREF(object);
  }

 private:
  static std::vector<PyObject*>& spare() noexcept {
    thread_local std::vector<PyObject*> kept;
    return kept;
  }

  std::vector<PyObject*> objects_;
};

}  // namespace quorvil::py
