"""Checks a quorvil installed by pip into TARGET: the module imports from
there, all six functions work, and the stubs shipped are the source's; the
package quorvil_agent beside it is the source's too, and answers a call.
    check_installed_module.py TARGET SOURCE_STUB_DIR"""

import pathlib
import sys

target = pathlib.Path(sys.argv[1]).resolve()
stub_source = (pathlib.Path(sys.argv[2]) / "quorvil.pyi").read_bytes()

import quorvil  # noqa: E402

module_file = pathlib.Path(quorvil.__file__).resolve()
assert module_file.parent == target, f"imported {module_file}, not the one in {target}"
assert module_file.name.startswith("quorvil.cpython-314-"), module_file.name

# The flat stub beside the module and the stub-only package carry the same text.
assert (target / "quorvil.pyi").read_bytes() == stub_source
assert (target / "quorvil-stubs" / "__init__.pyi").read_bytes() == stub_source
assert (target / "quorvil-stubs" / "py.typed").is_file()
metadata = next(target.glob("quorvil-*.dist-info")) / "METADATA"
assert "Typing :: Typed" in metadata.read_text(), "the distribution is not marked typed"

call = "[CALL]\n[get_weather]\ncity:Paris\n"
messages = quorvil.parse(call)
assert messages == [{"Call": {"function_name": "get_weather", "arguments": [("city", "Paris")]}}]
assert quorvil.serialize(messages[0]) == call
document = quorvil.to_json(call)
assert document == {"call": {"arguments": {"city": "Paris"}, "function": "get_weather"}}
assert quorvil.from_json(document) == call + "\n"


@quorvil.tool
def get_weather(city: str) -> float:
    """Temperature in a city."""
    return 21.5


assert get_weather.__quorvil__.startswith("[FUNCTIONS]\n[get_weather]\n"), get_weather.__quorvil__
assert "21.5" in quorvil.serialize_result(get_weather, get_weather("Paris"))

# quorvil_agent's sources are in src/quorvil_agent, beside src/lib.
agent_source = pathlib.Path(sys.argv[2]).parent / "quorvil_agent"
import quorvil_agent  # noqa: E402

assert pathlib.Path(quorvil_agent.__file__).resolve().parent == target / "quorvil_agent", quorvil_agent.__file__
shipped = {p.name: p.read_bytes() for p in (target / "quorvil_agent").iterdir() if p.is_file()}
expected = {p.name: p.read_bytes() for p in agent_source.iterdir()
            if p.is_file() and p.suffix in (".py", ".pyi", ".typed")}
assert shipped == expected, sorted(set(shipped) ^ set(expected))
assert {"__init__.pyi", "py.typed"} <= set(shipped)
box = quorvil_agent.Toolbox([get_weather])
assert box.run("[CALL]\n[get_weather]\ncity: Paris\n") == quorvil.serialize_result(get_weather, 21.5)
print(f"pip-installed quorvil {module_file.name} imports from {target} and works")
