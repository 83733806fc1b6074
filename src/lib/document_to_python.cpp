// The recursion follows the document's depth, which the export bounds (records
// nest a limited number of levels and cell values are read with the JSON
// reader's depth limit).

#include <string_view>
#include <unordered_map>

#include "lib/document.h"

namespace quorvil::py {

namespace {

class Writer {
 public:
  Ref convert(const json::Value& v) {
    switch (v.kind()) {
      case json::Kind::Null:
        return Ref::borrow(Py_None);
      case json::Kind::Bool:
        return Ref::borrow(v.as_bool() ? Py_True : Py_False);
      case json::Kind::UInt:
        return Ref::steal(PyLong_FromUnsignedLongLong(v.as_uint()));
      case json::Kind::Int:
        return Ref::steal(PyLong_FromLongLong(v.as_int()));
      case json::Kind::Float:
        return Ref::steal(PyFloat_FromDouble(v.as_float()));
      case json::Kind::String:
        return str(v.as_string());
      case json::Kind::Array:
        return array(v.as_array());
      case json::Kind::Object:
        return object(v.as_object());
    }
    return {};
  }

 private:
  // Record objects repeat the same few keys many times: each distinct key is
  // made (and hashed) once per call and shared by the dicts of that call.
  std::unordered_map<std::string_view, Ref> keys_;

  static Ref str(std::string_view text) {
    return Ref::steal(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
  }

  PyObject* key(const std::string& text) {
    auto [it, added] = keys_.try_emplace(text);
    if (added) it->second = str(text);
    if (!it->second) {
      keys_.erase(it);
      return nullptr;
    }
    return it->second.get();
  }

  Ref array(const json::Array& items) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
    if (!list) return {};
    for (std::size_t i = 0; i < items.size(); ++i) {
      Ref item = convert(items[i]);
      if (!item) return {};
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return list;
  }

  // The document holds members in ascending key order; inserting them in that
  // order gives the dict the same order.
  Ref object(const json::Object& members) {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return {};
    for (const json::Member& member : members) {
      PyObject* k = key(member.key);
      if (k == nullptr) return {};
      Ref value = convert(member.value);
      if (!value || PyDict_SetItem(dict.get(), k, value.get()) < 0) return {};
    }
    return dict;
  }
};

}  // namespace

Ref document_to_python(const json::Value& document) { return Writer().convert(document); }

}  // namespace quorvil::py
