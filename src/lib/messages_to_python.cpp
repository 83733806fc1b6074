// Messages as Python objects, walked by the record descriptions of
// ast/structured_form.h. Writing stops at the first object that cannot be
// made; the Ref handles release whatever was built so far.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ast/structured_form.h"
#include "lib/messages_to_python.h"
#include "lib/module_state.h"
#include "lib/py_utf8.h"

namespace quorvil::py {

namespace {

using ast::form::Word;

// Every value maker is declared first: they call each other through the
// templates below.
template <typename T>
Ref value(const std::vector<T>& items);
template <typename T>
  requires ast::form::is_record<T>
Ref value(const T& record);
Ref value(const ast::AgentMessage& message);

Ref value(const std::string& text) { return Ref::steal(new_str(text)); }

Ref value(const std::optional<std::string>& text) {
  return text ? value(*text) : Ref::borrow(Py_None);
}

Ref value(bool flag) { return Ref::borrow(flag ? Py_True : Py_False); }

Ref value(std::int32_t number) { return Ref::steal(PyLong_FromLong(number)); }

Ref pair(const std::string& first, const std::string& second) {
  Ref a = value(first);
  if (!a) return {};
  Ref b = value(second);
  if (!b) return {};
  PyObject* tuple = PyTuple_New(2);
  if (tuple == nullptr) return {};
  PyTuple_SET_ITEM(tuple, 0, a.release());
  PyTuple_SET_ITEM(tuple, 1, b.release());
  return Ref::steal(tuple);
}

Ref value(const ast::Argument& argument) { return pair(argument.first, argument.second); }

Ref name(Word w) { return Ref::borrow(word(w)); }

// A dict with one key, the value made by make(); null once anything failed.
// The dict is made first, before what it holds, as with every record: the
// cyclic collector's work depends on that order.
template <typename Make>
Ref single_key(Word key, Make&& make) {
  Ref d = Ref::steal(PyDict_New());
  if (!d) return {};
  Ref item = make();
  if (!item || PyDict_SetItem(d.get(), word(key), item.get()) < 0) return {};
  return d;
}

Ref value(const ast::DslType& type) {
  const Word variant = ast::form::kTypeVariants[static_cast<std::size_t>(type.kind)];
  if (type.kind != ast::TypeKind::Reference) return name(variant);
  return single_key(variant, [&] { return pair(type.label, type.field); });
}

Ref value(ast::ResultStatus status) {
  return name(ast::form::kStatusVariants[static_cast<std::size_t>(status)]);
}

template <typename T>
Ref value(const std::vector<T>& items) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return {};
  for (std::size_t i = 0; i < items.size(); ++i) {
    Ref item = value(items[i]);
    if (!item) return {};
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

// A dict keyed in declared field order.
template <typename T>
  requires ast::form::is_record<T>
Ref value(const T& record) {
  Ref d = Ref::steal(PyDict_New());
  if (!d) return {};
  const bool ok = ast::form::for_each_field<T>([&](const auto& field) {
    Ref item = value(record.*field.member);
    return item && PyDict_SetItem(d.get(), word(field.key), item.get()) == 0;
  });
  if (!ok) return {};
  return d;
}

Ref value(const ast::AgentMessage& message) {
  return single_key(ast::form::kMessageVariants[message.index()], [&] {
    return std::visit([](const auto& block) { return value(block); }, message);
  });
}

}  // namespace

Ref messages_to_python(const std::vector<ast::AgentMessage>& messages) { return value(messages); }

}  // namespace quorvil::py
