// Writing stops at the first object that cannot be made; the Ref handles
// release whatever was built so far.

#include <string>

#include "lib/messages.h"
#include "lib/names.h"

namespace quorvil::py {

namespace {

using names::Name;

Ref str(const std::string& text) {
  return Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

Ref optional_str(const std::optional<std::string>& text) {
  return text ? str(*text) : Ref::borrow(Py_None);
}

Ref pair(const std::string& first, const std::string& second) {
  Ref a = str(first);
  if (!a) return {};
  Ref b = str(second);
  if (!b) return {};
  PyObject* tuple = PyTuple_New(2);
  if (tuple == nullptr) return {};
  PyTuple_SET_ITEM(tuple, 0, a.release());
  PyTuple_SET_ITEM(tuple, 1, b.release());
  return Ref::steal(tuple);
}

// Sets one key; false (and `dict` emptied) once anything has failed, so a
// record is written as one chain of `&&`.
bool put(Ref& dict, Name key, Ref value) {
  if (!value || PyDict_SetItem(dict.get(), names::object(key), value.get()) < 0) {
    dict = Ref();
    return false;
  }
  return true;
}

Ref new_dict() { return Ref::steal(PyDict_New()); }

template <typename T, typename Each>
Ref list_of(const std::vector<T>& items, Each&& each) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return {};
  for (std::size_t i = 0; i < items.size(); ++i) {
    Ref item = each(items[i]);
    if (!item) return {};
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

Ref records(const std::vector<ast::Record>& rows) {
  return list_of(rows, [](const ast::Record& row) { return list_of(row, str); });
}

Ref type(const ast::DslType& t) {
  switch (t.kind) {
    case ast::TypeKind::Int:
      return Ref::steal(names::new_ref(Name::Int));
    case ast::TypeKind::Str:
      return Ref::steal(names::new_ref(Name::Str));
    case ast::TypeKind::Float:
      return Ref::steal(names::new_ref(Name::Float));
    case ast::TypeKind::Any:
      return Ref::steal(names::new_ref(Name::Any));
    case ast::TypeKind::Reference:
      break;
  }
  Ref d = new_dict();
  if (d) put(d, Name::Reference, pair(t.label, t.field));
  return d;
}

Ref status(ast::ResultStatus s) {
  return Ref::steal(names::new_ref(s == ast::ResultStatus::Success ? Name::Success : Name::Error));
}

Ref field(const ast::SchemaField& f) {
  Ref d = new_dict();
  if (d && put(d, Name::name, str(f.name))) put(d, Name::field_type, type(f.field_type));
  return d;
}

Ref param(const ast::FunctionParam& p) {
  Ref d = new_dict();
  if (d && put(d, Name::name, str(p.name)) && put(d, Name::param_type, type(p.param_type))) {
    put(d, Name::required, Ref::borrow(p.required ? Py_True : Py_False));
  }
  return d;
}

Ref function(const ast::FunctionDef& f) {
  Ref d = new_dict();
  if (d && put(d, Name::name, str(f.name)) && put(d, Name::description, str(f.description)) &&
      put(d, Name::inputs, list_of(f.inputs, param))) {
    put(d, Name::outputs, list_of(f.outputs, param));
  }
  return d;
}

Ref block(const ast::SchemaBlock& b) {
  Ref d = new_dict();
  if (d && put(d, Name::id, Ref::steal(PyLong_FromLong(b.id))) && put(d, Name::label, str(b.label))) {
    put(d, Name::fields, list_of(b.fields, field));
  }
  return d;
}

Ref block(const ast::DataBlock& b) {
  Ref d = new_dict();
  if (d && put(d, Name::schema_label, optional_str(b.schema_label))) {
    put(d, Name::records, records(b.records));
  }
  return d;
}

Ref block(const ast::FunctionsBlock& b) {
  Ref d = new_dict();
  if (d) put(d, Name::functions, list_of(b.functions, function));
  return d;
}

Ref block(const ast::CallBlock& b) {
  Ref d = new_dict();
  if (d && put(d, Name::function_name, str(b.function_name))) {
    put(d, Name::arguments,
        list_of(b.arguments, [](const ast::Argument& a) { return pair(a.first, a.second); }));
  }
  return d;
}

Ref block(const ast::ResultBlock& b) {
  Ref d = new_dict();
  if (d && put(d, Name::output_schema, list_of(b.output_schema, param)) &&
      put(d, Name::records, records(b.records)) && put(d, Name::status, status(b.status))) {
    put(d, Name::error_message, optional_str(b.error_message));
  }
  return d;
}

Ref message(const ast::AgentMessage& m) {
  // Variant order of AgentMessage matches the first five names.
  const auto variant = static_cast<Name>(m.index());
  Ref d = new_dict();
  if (d) put(d, variant, std::visit([](const auto& b) { return block(b); }, m));
  return d;
}

}  // namespace

Ref messages_to_python(const std::vector<ast::AgentMessage>& messages) {
  return list_of(messages, message);
}

}  // namespace quorvil::py
