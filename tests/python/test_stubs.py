"""src/lib/quorvil.pyi, the type stubs installed with the module, describes
the module as it is: the same functions in the same order, the same
parameters and defaults, and return types that the functions really return;
and mypy, given the stubs as a user's checker finds them, accepts the README's
snippets and rejects the wrong calls of stub_calls.py."""

import ast
import doctest
import inspect
import os
import pathlib
import re
import subprocess
import sys
import typing
from collections.abc import Mapping

import pytest

import quorvil
import quorvil_agent
from test_readme import DESCRIPTION, README, ROOT, blocks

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
    names = {"Any": typing.Any, "str": str, "list": list, "dict": dict}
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


def test_tool_gives_back_the_function_with_its_description():
    # The stub's _Tool: the function itself, still callable as before, with
    # __quorvil__ a str.
    described = quorvil.tool(_sample_tool)
    assert described is _sample_tool
    assert described("Paris") == 21.5
    assert isinstance(described.__quorvil__, str)


def test_version_is_the_projects_and_stays_out_of_all():
    cmake = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    assert quorvil.__version__ == re.search(r"project\(quorvil VERSION ([0-9.]+)", cmake)[1]
    assert "__version__" not in quorvil.__all__
    (declared,) = [node for node in TREE.body if isinstance(node, ast.AnnAssign)
                   and node.target.id == "__version__"]
    assert ast.unparse(declared.annotation) == "str"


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


@pytest.fixture(scope="module")
def mypy_report(tmp_path_factory):
    """mypy --strict over the snippets of the README and of the package's
    description, and stub_calls.py: its output lines. Installed, the stubs
    come from the environment's site-packages (the stub-only package
    quorvil-stubs, as any user's mypy finds them); from the source tree,
    from src/lib."""
    folder = tmp_path_factory.mktemp("mypy")
    checked = []
    for name, text in (("readme_snippets.py", README), ("description_snippets.py", DESCRIPTION)):
        examples = doctest.DocTestParser().get_examples("\n".join(blocks("python", text)))
        checked.append(folder / name)
        checked[-1].write_text("".join(example.source for example in examples), encoding="utf-8")
    checked.append(pathlib.Path(__file__).with_name("stub_calls.py"))
    # A sanitizer runtime preloaded for the tests stays out of mypy.
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "MYPYPATH")}
    if STUB is not _INSTALLED_STUB:
        # quorvil_agent, with its stub, is in the build beside the module.
        env["MYPYPATH"] = os.pathsep.join([str(STUB.parent), str(pathlib.Path(quorvil_agent.__file__).parents[1])])
    run = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir",
         str(folder / "cache"), *map(str, checked)],
        cwd=folder, env=env, capture_output=True, text=True)
    # 1 with nothing reported is mypy missing ("No module named mypy"), not a
    # clean check; 2 is mypy itself failing.
    assert run.returncode == 0 or (run.returncode == 1 and run.stdout), run.stderr
    return run.stdout.splitlines()


def test_mypy_accepts_the_snippets(mypy_report):
    assert [line for line in mypy_report if "_snippets.py" in line] == []


def test_mypy_rejects_the_wrong_calls(mypy_report):
    # Each wrong call's "type: ignore" is used, each assert_type holds: any
    # line mypy reports for the file is a stub that says too much or too little.
    assert [line for line in mypy_report if "stub_calls.py" in line] == []
    assert all("_snippets.py" in line for line in mypy_report), mypy_report
