"""src/lib/quorvil.pyi, the type stubs installed with the module, describes
the module as it is: the same functions in the same order, the same
parameters and defaults, and return types that the functions really return."""

import ast
import inspect
import pathlib
import typing
from collections.abc import Callable, Mapping

import pytest

import quorvil

# The stub installed beside the module (by a wheel or pip) when there is one,
# the source's otherwise.
_INSTALLED_STUB = pathlib.Path(quorvil.__file__).with_name("quorvil.pyi")
STUB = (_INSTALLED_STUB if _INSTALLED_STUB.is_file()
        else pathlib.Path(__file__).resolve().parents[2] / "src" / "lib" / "quorvil.pyi")
TREE = ast.parse(STUB.read_text(encoding="utf-8"), filename=str(STUB))
FUNCTIONS = {node.name: node for node in TREE.body if isinstance(node, ast.FunctionDef)}


def test_stub_lists_the_module_functions_in_order():
    (exported,) = [node for node in TREE.body if isinstance(node, ast.Assign)
                   and [t.id for t in node.targets if isinstance(t, ast.Name)] == ["__all__"]]
    assert ast.literal_eval(exported.value) == quorvil.__all__
    assert list(FUNCTIONS) == quorvil.__all__


@pytest.mark.parametrize("name", quorvil.__all__)
def test_stub_parameters_match_the_runtime_signature(name):
    arguments = FUNCTIONS[name].args
    assert not (arguments.posonlyargs or arguments.kwonlyargs or arguments.vararg or arguments.kwarg)
    stub_defaults = [inspect.Parameter.empty] * (len(arguments.args) - len(arguments.defaults)) + [
        ast.literal_eval(default) for default in arguments.defaults]
    stub = [(a.arg, default) for a, default in zip(arguments.args, stub_defaults)]
    runtime = [(p.name, p.default) for p in inspect.signature(getattr(quorvil, name)).parameters.values()]
    assert stub == runtime
    assert all(a.annotation is not None for a in arguments.args), "a parameter has no type"
    assert FUNCTIONS[name].returns is not None, "no return type"


def _return_type(name):
    names = {"Any": typing.Any, "str": str, "list": list, "dict": dict,
             "_F": typing.TypeVar("_F", bound=Callable[..., typing.Any])}
    return eval(ast.unparse(FUNCTIONS[name].returns), names)  # noqa: S307 - our own stub


def _sample_tool(city: str) -> float:
    return 21.5


TEXT = "[SCHEMA:User]\nid:int|name:str\n[DATA]\n1|Ada\n"
CALLS = {
    "parse": lambda: quorvil.parse(TEXT),
    "serialize": lambda: quorvil.serialize(quorvil.parse(TEXT)[0]),
    "to_json": lambda: quorvil.to_json(TEXT),
    "from_json": lambda: quorvil.from_json({"users": [{"name": "Ada"}]}),
    "serialize_result": lambda: quorvil.serialize_result(quorvil.tool(_sample_tool), 21.5),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_stub_return_types_hold(name):
    declared = _return_type(name)
    result = CALLS[name]()
    assert isinstance(result, typing.get_origin(declared) or declared)
    if typing.get_origin(declared) is list:  # list[dict[str, Any]]
        assert all(isinstance(item, dict) and all(isinstance(k, str) for k in item) for item in result)
    if typing.get_origin(declared) is dict:  # dict[str, Any]
        assert all(isinstance(key, str) for key in result)


def test_stub_tool_returns_its_argument_type():
    # tool(func: _F) -> _F: the decorator gives back the function itself.
    node = FUNCTIONS["tool"]
    assert ast.unparse(node.returns) == ast.unparse(node.args.args[0].annotation) == "_F"
    assert quorvil.tool(_sample_tool) is _sample_tool
    assert isinstance(_return_type("tool"), typing.TypeVar)


def test_stub_input_types_accept_what_the_functions_take():
    # serialize takes a mapping (not only a dict); from_json any JSON-shaped value.
    serialize_input = FUNCTIONS["serialize"].args.args[0].annotation
    assert ast.unparse(serialize_input) == "Mapping[str, Any]"
    message = quorvil.parse(TEXT)[0]
    assert isinstance(message, Mapping)
    assert quorvil.serialize(_ReadOnly(message)) == quorvil.serialize(message)


class _ReadOnly(Mapping):
    def __init__(self, data):
        self._data = data

    def __getitem__(self, key):
        return self._data[key]

    def __iter__(self):
        return iter(self._data)

    def __len__(self):
        return len(self._data)
