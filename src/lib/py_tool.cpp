// tool(func): the function definition of a Python callable, stored on it as
// the text of its schemas and one functions block in `__quorvil__`.
//
// Only the errors named in the comments are swallowed; every other error that
// Python code raises passes through unchanged, and func is then left as it was.

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "lib/annotation_scope.h"
#include "lib/binder.h"
#include "lib/errors.h"
#include "lib/functions.h"
#include "lib/process_type.h"
#include "lib/py_utf8.h"
#include "lib/written_names.h"
#include "serializer/serializer.h"

namespace quorvil::py {

namespace {

constexpr const char* kParams[] = {"func"};
constexpr Signature kSignature{"tool", kParams, 1, 1};
constexpr const char* kNoDescription = "No description provided";

Ref call_attr(PyObject* owner, const char* name, PyObject* argument) {
  Ref function = Ref::steal(PyObject_GetAttrString(owner, name));
  if (!function) return {};
  return Ref::steal(argument ? PyObject_CallOneArg(function.get(), argument)
                             : PyObject_CallNoArgs(function.get()));
}

bool read_name(PyObject* func, std::string& out) {
  Ref name = Ref::steal(PyObject_GetAttrString(func, "__name__"));
  if (!name) return false;
  if (!PyUnicode_Check(name.get())) return fail_wrong_kind(name.get(), "PyString");
  return append_utf8(out, name.get());
}

// A __doc__ that cannot be read, or None, gives the default description.
bool read_description(PyObject* func, std::string& out) {
  Ref doc = Ref::steal(PyObject_GetAttrString(func, "__doc__"));
  if (!doc) PyErr_Clear();
  if (!doc || doc.get() == Py_None) {
    out = kNoDescription;
    return true;
  }
  if (!PyUnicode_Check(doc.get())) return fail_wrong_kind(doc.get(), "PyString");
  std::string_view text;
  if (!utf8_view(doc.get(), text)) return false;
  // The description line ends at the first line break: a documentation
  // string that has any becomes one line.
  text::append_one_line(out, text);
  return true;
}

// Parameters look at their annotation's __name__ only (once evaluated, when
// written as text); one that cannot be read gives Any.
bool parameter_type(PyObject* parameter, AnnotationScope& scope, ast::DslType& out) {
  Ref annotation = Ref::steal(PyObject_GetAttrString(parameter, "annotation"));
  if (!annotation || !scope.evaluate(annotation)) return false;
  out = ast::DslType::of(ast::TypeKind::Any);
  if (annotation.get() == Py_None) return true;
  Ref name = Ref::steal(PyObject_GetAttrString(annotation.get(), "__name__"));
  if (!name) {
    PyErr_Clear();
    return true;
  }
  if (!PyUnicode_Check(name.get())) return fail_wrong_kind(name.get(), "PyString");
  out = type_named(name.get());
  return true;
}

bool read_input(PyObject* item, PyObject* inspect, std::string_view function,
                AnnotationScope& scope, ast::FunctionParam& out) {
  if (!PyTuple_Check(item)) return fail_wrong_kind(item, "PyTuple");
  if (PyTuple_GET_SIZE(item) != 2) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length 2, but got tuple of length %zd",
                 PyTuple_GET_SIZE(item));
    return false;
  }
  PyObject* name = PyTuple_GET_ITEM(item, 0);
  PyObject* parameter = PyTuple_GET_ITEM(item, 1);
  if (!PyUnicode_Check(name)) return fail_wrong_kind(name, "PyString");
  if (!append_utf8(out.name, name) ||
      !check_written_name("Function", function, NameRole::Parameter, out.name) ||
      !parameter_type(parameter, scope, out.param_type)) {
    return false;
  }
  Ref default_value = Ref::steal(PyObject_GetAttrString(parameter, "default"));
  if (!default_value) return false;
  Ref empty = Ref::steal(PyObject_GetAttrString(inspect, "_empty"));
  if (!empty) return false;
  out.required = default_value.get() == empty.get();
  return true;
}

bool read_inputs(PyObject* func, PyObject* inspect, std::string_view function,
                 const AnnotationTools& annotations, std::vector<ast::FunctionParam>& out) {
  AnnotationScope scope(func, false, annotations);
  Ref signature = call_attr(inspect, "signature", func);
  if (!signature) return false;
  Ref parameters = Ref::steal(PyObject_GetAttrString(signature.get(), "parameters"));
  if (!parameters) return false;
  Ref items = call_attr(parameters.get(), "items", nullptr);
  if (!items) return false;
  Ref iterator = Ref::steal(PyObject_GetIter(items.get()));
  if (!iterator) return false;
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    ast::FunctionParam input;
    if (!read_input(item.get(), inspect, function, scope, input)) return false;
    out.push_back(std::move(input));
  }
  return !PyErr_Occurred();
}

// The return hint: a class's annotated attributes are the outputs directly
// (the class itself gets no schema); anything else is one output "result".
bool read_outputs(PyObject* func, TypeContext& context, std::vector<ast::FunctionParam>& out) {
  Ref hints = call_attr(context.typing, "get_type_hints", func);
  if (!hints) return false;
  Ref key = Ref::steal(PyUnicode_FromString("return"));
  if (!key) return false;
  // A failed lookup means no return annotation: no outputs.
  Ref hint = Ref::steal(PyObject_GetItem(hints.get(), key.get()));
  if (!hint) {
    PyErr_Clear();
    return true;
  }
  if (hint.get() == Py_None) return true;
  if (!strip_list(hint, context.typing)) return false;

  // Not reading __annotations__ takes the single-output branch.
  Ref annotations = Ref::steal(PyObject_GetAttrString(hint.get(), "__annotations__"));
  if (!annotations) {
    PyErr_Clear();
    ast::FunctionParam result{"result", {}, true};
    if (!process_type(hint.get(), context, result.param_type)) return false;
    out.push_back(std::move(result));
    return true;
  }
  if (!PyDict_Check(annotations.get())) return fail_wrong_kind(annotations.get(), "PyDict");
  // Copied first: process_type runs Python code that could change the dict.
  Ref items = Ref::steal(PyDict_Items(annotations.get()));
  if (!items) return false;
  const Py_ssize_t count = PyList_GET_SIZE(items.get());
  out.reserve(static_cast<std::size_t>(count));
  AnnotationScope scope(hint.get(), true, context.annotations);
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* item = PyList_GET_ITEM(items.get(), i);
    PyObject* name = PyTuple_GET_ITEM(item, 0);
    if (!PyUnicode_Check(name)) return fail_wrong_kind(name, "PyString");
    ast::FunctionParam output{{}, {}, true};
    Ref annotation = Ref::borrow(PyTuple_GET_ITEM(item, 1));
    if (!append_utf8(output.name, name)) return false;
    if (const char* reason = unwritable(output.name, NameRole::Field)) {
      // The class is named only here: its name is not written.
      std::string label;
      if (!read_name(hint.get(), label)) return false;
      return fail_unwritable("Class", label, NameRole::Field, output.name, reason);
    }
    if (!scope.evaluate(annotation) ||
        !process_type(annotation.get(), context, output.param_type)) {
      return false;
    }
    out.push_back(std::move(output));
  }
  return true;
}

// The stored text: every schema made, each followed by a line feed, then the
// functions block with the one definition.
bool build_text(PyObject* func, std::string& text) {
  Ref inspect = Ref::steal(PyImport_ImportModule("inspect"));
  if (!inspect) return false;
  ast::FunctionDef definition;
  if (!read_name(func, definition.name) ||
      !check_written_name("Function", definition.name, NameRole::Function, definition.name) ||
      !read_description(func, definition.description)) {
    return false;
  }
  // typing before the parameters, whose annotations written as text it
  // evaluates.
  Ref typing = Ref::steal(PyImport_ImportModule("typing"));
  if (!typing) return false;
  AnnotationTools annotations;
  if (!annotations.load(typing.get()) ||
      !read_inputs(func, inspect.get(), definition.name, annotations, definition.inputs)) {
    return false;
  }
  std::vector<ast::SchemaBlock> schemas;
  TypeContext context{typing.get(), annotations, schemas};
  if (!read_outputs(func, context, definition.outputs)) return false;

  std::vector<serializer::ListedMessage> messages;
  messages.reserve(schemas.size() + 1);
  for (auto& schema : schemas) messages.push_back({std::move(schema), true});
  ast::FunctionsBlock block;
  block.functions.push_back(std::move(definition));
  messages.push_back({std::move(block), false});
  text = serializer::to_dsl(messages);
  return true;
}

}  // namespace

PyObject* py_tool(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  PyObject* bound[1] = {nullptr};
  if (!bind(kSignature, args, nargs, kwnames, bound)) return nullptr;
  PyObject* func = bound[0];
  return errors::guarded([func]() -> PyObject* {
    std::string text;
    if (!build_text(func, text)) return nullptr;
    Ref stored = Ref::steal(new_str(text));
    if (!stored) return nullptr;
    // Set last, so that a failure anywhere before leaves func unchanged.
    if (PyObject_SetAttrString(func, "__quorvil__", stored.get()) < 0) return nullptr;
    return Py_NewRef(func);
  });
}

}  // namespace quorvil::py
