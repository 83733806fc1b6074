// Annotation to value type. Only the errors named below are swallowed; every
// other error raised by Python code passes through unchanged.

#include "lib/process_type.h"

#include <algorithm>
#include <string>

#include "lib/errors.h"
#include "lib/py_utf8.h"
#include "lib/written_names.h"

namespace quorvil::py {

namespace {

// typing.<name>(argument); a tuple argument stays one argument.
Ref call_typing(PyObject* typing, const char* name, PyObject* argument) {
  Ref function = Ref::steal(PyObject_GetAttrString(typing, name));
  if (!function) return {};
  return Ref::steal(PyObject_CallOneArg(function.get(), argument));
}

// No __annotations__: the type comes from __name__, or, when that cannot be
// read (a string annotation, say), from str(); a failing str() gives Any.
bool scalar_of(PyObject* annotation, ast::DslType& out) {
  Ref name = Ref::steal(PyObject_GetAttrString(annotation, "__name__"));
  if (name) {
    if (!PyUnicode_Check(name.get())) return fail_wrong_kind(name.get(), "PyString");
    out = type_named(name.get());
    return true;
  }
  PyErr_Clear();
  Ref text = Ref::steal(PyObject_Str(annotation));
  if (!text) {
    PyErr_Clear();
    out = ast::DslType::of(ast::TypeKind::Any);
    return true;
  }
  out = type_named(text.get());
  return true;
}

bool expand_class(PyObject* cls, PyObject* annotations, TypeContext& context, ast::DslType& out) {
  Ref name = Ref::steal(PyObject_GetAttrString(cls, "__name__"));
  if (!name) return false;
  if (!PyUnicode_Check(name.get())) return fail_wrong_kind(name.get(), "PyString");
  std::string label;
  if (!append_utf8(label, name.get())) return false;
  if (!check_written_name("Class", label, NameRole::Schema, label)) return false;

  // A class already being expanded on this path is only referred to: its
  // schema is the one its outer expansion is making.
  auto& path = context.expanding;
  if (std::find(path.begin(), path.end(), cls) != path.end()) {
    out = ast::DslType::reference(std::move(label), "ID");
    return true;
  }
  if (path.size() >= kMaxClassDepth) {
    PyErr_Format(PyExc_ValueError, "Class nesting too deep: more than %zu levels", kMaxClassDepth);
    return false;
  }
  if (!PyDict_Check(annotations)) return fail_wrong_kind(annotations, "PyDict");
  // Counted before anything is copied, so that a large class met along many
  // paths fails after a few copies, not after all of them.
  const std::size_t field_count = static_cast<std::size_t>(PyDict_GET_SIZE(annotations)) + 1;
  if (field_count > kMaxSchemaFields - context.fields) {
    PyErr_Format(PyExc_ValueError, "Too many schema fields: more than %zu", kMaxSchemaFields);
    return false;
  }
  context.fields += field_count;

  // The items are copied first: the recursion runs Python code that could
  // change the dict under an iteration.
  Ref items = Ref::steal(PyDict_Items(annotations));
  if (!items) return false;
  const Py_ssize_t count = PyList_GET_SIZE(items.get());

  ast::SchemaBlock schema;
  schema.label = label;
  schema.fields.reserve(static_cast<std::size_t>(count) + 1);
  schema.fields.push_back({"ID", ast::DslType::of(ast::TypeKind::Int)});

  AnnotationScope scope(cls, true, context.annotations);
  path.push_back(cls);
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* item = PyList_GET_ITEM(items.get(), i);
    PyObject* key = PyTuple_GET_ITEM(item, 0);
    if (!PyUnicode_Check(key)) {
      path.pop_back();
      return fail_wrong_kind(key, "PyString");
    }
    ast::SchemaField field;
    Ref annotation = Ref::borrow(PyTuple_GET_ITEM(item, 1));
    if (!append_utf8(field.name, key) ||
        !check_written_name("Class", label, NameRole::Field, field.name) ||
        !scope.evaluate(annotation) ||
        !process_type(annotation.get(), context, field.field_type)) {
      path.pop_back();
      return false;
    }
    schema.fields.push_back(std::move(field));
  }
  path.pop_back();

  if (context.schemas.size() >= kMaxSchemas) {
    PyErr_Format(PyExc_ValueError, "Too many schemas: more than %zu", kMaxSchemas);
    return false;
  }
  context.schemas.push_back(std::move(schema));
  out = ast::DslType::reference(std::move(label), "ID");
  return true;
}

}  // namespace

ast::DslType type_named(PyObject* name) {
  if (PyUnicode_EqualToUTF8(name, "int")) return ast::DslType::of(ast::TypeKind::Int);
  if (PyUnicode_EqualToUTF8(name, "str")) return ast::DslType::of(ast::TypeKind::Str);
  if (PyUnicode_EqualToUTF8(name, "float")) return ast::DslType::of(ast::TypeKind::Float);
  return ast::DslType::of(ast::TypeKind::Any);
}

bool strip_list(Ref& annotation, PyObject* typing) {
  Ref origin = call_typing(typing, "get_origin", annotation.get());
  if (!origin) return false;
  if (origin.get() == Py_None) return true;
  Ref builtins = Ref::steal(PyImport_ImportModule("builtins"));
  if (!builtins) return false;
  Ref list = Ref::steal(PyObject_GetAttrString(builtins.get(), "list"));
  if (!list) return false;
  if (origin.get() != list.get()) return true;
  Ref args = call_typing(typing, "get_args", annotation.get());
  if (!args) return false;
  if (!PyTuple_Check(args.get())) return fail_wrong_kind(args.get(), "PyTuple");
  if (PyTuple_GET_SIZE(args.get()) > 0) annotation = Ref::borrow(PyTuple_GET_ITEM(args.get(), 0));
  return true;
}

bool process_type(PyObject* annotation, TypeContext& context, ast::DslType& out) {
  Ref target = Ref::borrow(annotation);
  if (!strip_list(target, context.typing)) return false;
  // Any failure to read __annotations__ means "not a class with fields".
  Ref annotations = Ref::steal(PyObject_GetAttrString(target.get(), "__annotations__"));
  if (!annotations) {
    PyErr_Clear();
    return scalar_of(target.get(), out);
  }
  return expand_class(target.get(), annotations.get(), context, out);
}

}  // namespace quorvil::py
