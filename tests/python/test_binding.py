"""Argument binding, the same for all six functions, and the argument types
of the text functions."""

import pytest

import quorvil

TEXT_FUNCTIONS = ["parse", "serialize", "to_json", "from_json"]


@pytest.mark.parametrize(
    "name, args, kwargs, message",
    [(name, (), {}, f"{name}() missing 1 required positional argument: 'input'")
     for name in TEXT_FUNCTIONS]
    + [(name, ("", ""), {}, f"{name}() takes 1 positional arguments but 2 were given")
       for name in TEXT_FUNCTIONS]
    + [(name, (), {"text": ""}, f"{name}() got an unexpected keyword argument 'text'")
       for name in TEXT_FUNCTIONS]
    + [(name, ("",), {"input": ""}, f"{name}() got multiple values for argument 'input'")
       for name in TEXT_FUNCTIONS]
    + [
        ("parse", ("", "", ""), {}, "parse() takes 1 positional arguments but 3 were given"),
        ("tool", (), {}, "tool() missing 1 required positional argument: 'func'"),
        ("tool", (len, len), {}, "tool() takes 1 positional arguments but 2 were given"),
        ("tool", (), {"function": len}, "tool() got an unexpected keyword argument 'function'"),
        ("tool", (len,), {"func": len}, "tool() got multiple values for argument 'func'"),
        ("serialize_result", (), {},
         "serialize_result() missing 2 required positional arguments: 'func' and 'value'"),
        ("serialize_result", (), {"value": 1},
         "serialize_result() missing 1 required positional argument: 'func'"),
        ("serialize_result", (len,), {"status": None},
         "serialize_result() missing 1 required positional argument: 'value'"),
        ("serialize_result", (1, 2, 3, 4, 5), {},
         "serialize_result() takes from 2 to 4 positional arguments but 5 were given"),
        ("serialize_result", (1, 2), {"state": None},
         "serialize_result() got an unexpected keyword argument 'state'"),
        ("serialize_result", (1, 2, 3), {"status": None},
         "serialize_result() got multiple values for argument 'status'"),
        ("serialize_result", (1,), {"func": 1, "value": 2},
         "serialize_result() got multiple values for argument 'func'"),
    ],
)
def test_binding_errors(name, args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        getattr(quorvil, name)(*args, **kwargs)
    assert str(raised.value) == message
    assert type(raised.value) is TypeError


@pytest.mark.parametrize(
    "call, message",
    [
        # Too many positionals is reported before any keyword.
        (lambda: quorvil.parse("", "", text=""),
         "parse() takes 1 positional arguments but 2 were given"),
        # Keywords are checked in the order given, before missing ones.
        (lambda: quorvil.serialize_result(other=1, func=1),
         "serialize_result() got an unexpected keyword argument 'other'"),
        (lambda: quorvil.serialize_result(1, func=1, other=1),
         "serialize_result() got multiple values for argument 'func'"),
        # A keyword name that cannot be encoded is still reported as given.
        (lambda: quorvil.parse(**{"in\udcffput": ""}),
         "parse() got an unexpected keyword argument 'in\udcffput'"),
    ],
)
def test_which_binding_error_comes_first(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


@pytest.mark.parametrize("name", TEXT_FUNCTIONS)
def test_input_by_keyword(name):
    argument = {} if name in ("serialize", "from_json") else ""
    if name == "serialize":
        argument = {"Call": {"function_name": "f", "arguments": []}}
    assert getattr(quorvil, name)(input=argument) == getattr(quorvil, name)(argument)


def test_keyword_name_built_at_run_time():
    # Not interned: matched by value.
    name = "".join(["in", "put"])
    assert quorvil.parse(**{name: "[CALL]\n[f]\n"})[0]["Call"]["function_name"] == "f"


class Text(str):
    pass


@pytest.mark.parametrize("name", ["parse", "to_json"])
@pytest.mark.parametrize(
    "value, type_name",
    [(1, "int"), (b"[CALL]", "bytes"), (None, "NoneType"), (["x"], "list"),
     (Text.__new__, "builtin_function_or_method")],
)
def test_text_input_must_be_str(name, value, type_name):
    with pytest.raises(TypeError) as raised:
        getattr(quorvil, name)(value)
    assert str(raised.value) == (
        f"argument 'input': '{type_name}' object cannot be converted to 'PyString'")


class Outer:
    class Inner:
        pass


@pytest.mark.parametrize("name", ["parse", "to_json"])
def test_text_input_type_name_is_qualified(name):
    with pytest.raises(TypeError, match=r"^argument 'input': 'Outer\.Inner' object cannot be"):
        getattr(quorvil, name)(Outer.Inner())


@pytest.mark.parametrize("name", ["parse", "to_json"])
def test_str_subclass_is_text(name):
    text = "[CALL]\n[f]\nk:v\n"
    assert getattr(quorvil, name)(Text(text)) == getattr(quorvil, name)(text)


@pytest.mark.parametrize("name", ["parse", "to_json"])
def test_lone_surrogate_raises_the_interpreters_unicode_error(name):
    with pytest.raises(UnicodeEncodeError) as raised:
        getattr(quorvil, name)("[CALL]\n[f]\nk:\ud800\n")
    assert raised.value.reason == "surrogates not allowed"
