"""One function of a toolbox: its definition, read back from the text that
quorvil.tool stored on it, and the way its arguments are checked and passed."""

import inspect

import quorvil

from ._arguments import NOT_READ, WHITE_SPACE, read_values

_NUMBER_WORDS = {"Int": "an int", "Float": "a float"}


class Tool:
    __slots__ = ("function", "name", "definition", "schemas", "_inputs", "_parameters")

    def __init__(self, function):
        if not callable(function):
            raise TypeError(f"a toolbox takes callables, not '{type(function).__qualname__}'")
        if not hasattr(function, "__quorvil__"):
            quorvil.tool(function)
        messages = quorvil.parse(function.__quorvil__)
        # The definition serialize_result lays results out by: the first one of
        # the last functions block that holds one.
        blocks = [m["Functions"]["functions"] for m in messages if "Functions" in m]
        definitions = [block[0] for block in blocks if block]
        if not definitions:
            raise ValueError(f"the __quorvil__ of {function!r} holds no function definition")
        self.function = function
        self.definition = definitions[-1]
        self.name = self.definition["name"]
        self.schemas = [m for m in messages if "Schema" in m]
        self._inputs = {p["name"]: p for p in self.definition["inputs"]}
        try:
            self._parameters = list(inspect.signature(function).parameters.values())
        except (TypeError, ValueError):  # no signature: every argument by keyword
            self._parameters = []

    def check(self, arguments):
        """The keyword arguments of a call's (name, value) pairs, in definition
        order, and the problems found: per pair in call order, then per
        missing required input in definition order."""
        notes, met, typed = [], set(), []
        for key, value in arguments:
            if key in met:
                notes.append(f"Argument '{key}' is given more than once")
            elif key not in self._inputs:
                notes.append(f"Unknown argument '{key}'")
            else:
                notes.append(len(typed))  # the reading decides, below
                typed.append((key, value.strip(WHITE_SPACE)))
            met.add(key)
        values = read_values([(self._inputs[key]["param_type"], text) for key, text in typed])
        problems = []
        for note in notes:
            if isinstance(note, int):
                (key, text), value = typed[note], values[note]
                if value is not NOT_READ:
                    continue
                kind = _NUMBER_WORDS[self._inputs[key]["param_type"]]
                note = f"Argument '{key}' is not {kind}: '{text}'"
            problems.append(note)
        problems += [f"Missing required argument '{name}'" for name, p in self._inputs.items()
                     if p["required"] and name not in met]
        read = {key: value for (key, _), value in zip(typed, values)}
        return {name: read[name] for name in self._inputs if name in read}, problems

    def call(self, kwargs):
        """Calls the function: positional-only parameters, and all before a
        given *args, by position (a default filling a gap), the rest by
        keyword; a list given for *args and a dict for **kwargs are spread."""
        keywords, args, spread = dict(kwargs), [], {}
        positional = [i for i, p in enumerate(self._parameters) if p.name in kwargs
                      and p.kind in (p.POSITIONAL_ONLY, p.VAR_POSITIONAL)]
        for p in self._parameters[:positional[-1] + 1] if positional else []:
            if p.name in keywords:
                value = keywords.pop(p.name)
                spreads = p.kind is p.VAR_POSITIONAL and isinstance(value, list)
                args += value if spreads else [value]
            elif p.default is p.empty:
                raise TypeError(f"{self.name}() missing 1 required positional argument: '{p.name}'")
            else:
                args.append(p.default)
        for p in self._parameters:
            if p.kind is p.VAR_KEYWORD and isinstance(keywords.get(p.name), dict):
                spread = keywords.pop(p.name)
        return self.function(*args, **keywords, **spread)
