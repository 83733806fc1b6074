"""The module object: its attributes, its functions, re-initialisation,
sub-interpreters, and the C functions exported from the same file."""

import importlib.util
import inspect
import sys
import textwrap
import types

import pytest

import quorvil

NAMES = ["parse", "serialize", "to_json", "from_json", "tool", "serialize_result"]
SIGNATURES = {
    "parse": "(input)",
    "serialize": "(input)",
    "to_json": "(input)",
    "from_json": "(input)",
    "tool": "(func)",
    "serialize_result": "(func, value, status=None, error=None)",
}


def test_module_attributes():
    assert quorvil.__name__ == "quorvil"
    assert quorvil.__doc__ == ""
    assert quorvil.__all__ == NAMES
    assert type(quorvil.__all__) is list
    assert quorvil.__file__.endswith(".cpython-314-x86_64-linux-gnu.so")


@pytest.mark.parametrize("name", NAMES)
def test_functions_are_builtins_with_text_signatures(name):
    function = getattr(quorvil, name)
    assert isinstance(function, types.BuiltinFunctionType)
    assert function.__name__ == name
    assert function.__module__ == "quorvil"
    assert function.__self__ is quorvil
    assert function.__doc__ is None
    assert function.__text_signature__ == SIGNATURES[name]
    assert str(inspect.signature(function)) == SIGNATURES[name]


def test_reimport_returns_the_same_module():
    original = sys.modules["quorvil"]
    try:
        del sys.modules["quorvil"]
        again = importlib.import_module("quorvil")
        assert again is original
        # Running the extension loader once more initialises it again.
        spec = importlib.util.find_spec("quorvil")
        assert importlib.util.module_from_spec(spec) is original
    finally:
        sys.modules["quorvil"] = original
    assert quorvil.parse("") == []


def _run_in_subinterpreter(config):
    _interpreters = pytest.importorskip("_interpreters")
    code = textwrap.dedent(
        f"""
        import sys
        sys.path[:0] = {sys.path!r}
        import quorvil
        """
    )
    interpreter = _interpreters.create(_interpreters.new_config(config))
    try:
        return _interpreters.exec(interpreter, code)
    finally:
        _interpreters.destroy(interpreter)


# "isolated" is refused by the interpreter's own check for single-phase
# modules; "legacy" has that check off and reaches the module's own refusal.
@pytest.mark.parametrize("config", ["isolated", "legacy"])
def test_subinterpreter_import_raises_import_error(config):
    failure = _run_in_subinterpreter(config)
    assert failure is not None, "the import succeeded in a sub-interpreter"
    assert failure.type.__name__ == "ImportError"
    assert failure.msg == "module quorvil does not support loading in subinterpreters"
    # The main interpreter's module is untouched.
    assert quorvil.parse("[CALL]\n[f]\n") == [{"Call": {"function_name": "f", "arguments": []}}]


def test_concurrent_interpreters_refuse_the_module():
    interpreters = pytest.importorskip("concurrent.interpreters")
    interpreter = interpreters.create()
    try:
        with pytest.raises(interpreters.ExecutionFailed, match="ImportError"):
            interpreter.exec(f"import sys; sys.path[:0] = {sys.path!r}; import quorvil")
    finally:
        interpreter.close()


TEXT = "[SCHEMA:User]\nid:int|name:str\n[DATA]\n1|Ada\n"


def test_c_functions_from_the_module_file(cface):
    assert cface.parse(TEXT) == [
        {"Schema": {"id": 0, "label": "User", "fields": [
            {"name": "id", "field_type": "Int"}, {"name": "name", "field_type": "Str"}]}},
        {"Data": {"schema_label": "User", "records": [["1", "Ada"]]}},
    ]
    assert cface.to_json(TEXT) == {"User": [{"id": 1, "name": "Ada"}]}
    assert cface.serialize({"Call": {"function_name": "f", "arguments": [["a", "b"]]}}) == (
        quorvil.serialize({"Call": {"function_name": "f", "arguments": [("a", "b")]}})
    )
    assert cface.from_json({"users": [{"name": "Ada"}]}) == quorvil.from_json({"users": [{"name": "Ada"}]})
    # Null in, and text that does not parse, give a null result.
    assert cface.call("quorvil_parse", None) is None
    assert cface.call("quorvil_parse", "[SCHEMA:A]\nx:date\n") is None


def test_init_and_c_functions_are_exported_internals_are_not():
    import ctypes

    library = ctypes.CDLL(quorvil.__file__)
    for name in ("PyInit_quorvil", "quorvil_parse", "quorvil_serialize", "quorvil_to_json",
                 "quorvil_from_json", "quorvil_free_string"):
        assert hasattr(library, name), name
    for hidden in ("py_parse", "_ZN7quorvil2py8py_parseEP7_objectPKS2_lS2_"):
        assert not hasattr(library, hidden), hidden
