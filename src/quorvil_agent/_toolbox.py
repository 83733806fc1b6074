"""A set of functions offered to an agent: their definitions to show it, and
its calls checked, run and answered."""

import inspect
from collections.abc import Mapping

import quorvil

from ._reply import read_calls
from ._tool import Tool

_ERROR_MODES = ("raise", "result")


class CallError(ValueError):
    """A call that cannot be made; `problems` lists every reason."""

    def __init__(self, problems):
        self.problems = list(problems)
        super().__init__("; ".join(self.problems))


class Toolbox:
    """The functions an agent may call. A function that `quorvil.tool` has not
    described yet is described on the way in. `errors` says what an exception
    raised by a function does in `run`: "raise" lets it pass, "result" answers
    the call with an error result."""

    def __init__(self, functions, *, errors="raise"):
        if errors not in _ERROR_MODES:
            raise ValueError(f"errors must be 'raise' or 'result', not {errors!r}")
        self._errors = errors
        self._tools = {}
        for function in functions:
            tool = Tool(function)
            if tool.name in self._tools:
                raise ValueError(f"Two functions are defined with the name '{tool.name}'")
            self._tools[tool.name] = tool
        # The layout tool writes for one function: the schema blocks, an
        # identical one only once, each followed by a line feed, then one
        # functions block with every definition.
        schemas = dict.fromkeys(quorvil.serialize(schema) + "\n"
                                for tool in self._tools.values() for schema in tool.schemas)
        functions_block = quorvil.serialize(
            {"Functions": {"functions": [tool.definition for tool in self._tools.values()]}})
        self._definitions = "".join(schemas) + functions_block

    @property
    def definitions(self):
        """The text to show the agent: what it may call and what it gets back."""
        return self._definitions

    def bind(self, call):
        """The function a call names and its arguments, checked and converted
        by the function's inputs; CallError when the call cannot be made.
        `call` is a Call message as quorvil.parse gives it, or the text of one."""
        if isinstance(call, str):
            calls = read_calls(call)
            if len(calls) != 1:
                raise CallError([f"Expected one call, found {len(calls)}"])
            call = calls[0]
        if not (isinstance(call, Mapping) and "Call" in call):
            raise TypeError(f"bind() takes a Call message or its text, not '{type(call).__qualname__}'")
        tool = self._tool_for(call)
        return tool.function, self._arguments(tool, call)

    def run(self, reply):
        """Runs every call of the agent's reply, in order, and gives the text to
        hand back: one result per call, an empty line between two; "" when the
        reply holds no call."""
        calls = read_calls(reply)
        if any(inspect.iscoroutinefunction(tool.function) for tool in self._called(calls)):
            raise TypeError("use run_async")
        # The answers are written once, by a coroutine; without awaiting it
        # never suspends, so its first step runs it to the end.
        answering = self._answers(calls, awaiting=False)
        try:
            answering.send(None)
        except StopIteration as finished:
            return finished.value
        raise RuntimeError("answering suspended without awaiting")

    async def run_async(self, reply):
        """run, awaiting the results of coroutine functions."""
        return await self._answers(read_calls(reply), awaiting=True)

    async def _answers(self, calls, awaiting):
        answers = []
        for call in calls:
            answer, tool, kwargs = self._prepare(call)
            if answer is None:
                try:
                    value = tool.call(kwargs)
                    if awaiting and inspect.isawaitable(value):
                        value = await value
                except Exception as error:
                    if self._errors == "raise":
                        raise
                    answer = self._error_result(tool, f"{type(error).__name__}: {error}")
                else:
                    answer = quorvil.serialize_result(tool.function, value)
            answers.append(answer)
        return "\n".join(answers)

    def _called(self, calls):
        return [self._tools[c["Call"]["function_name"]] for c in calls
                if c["Call"]["function_name"] in self._tools]

    def _tool_for(self, call):
        name = call["Call"]["function_name"]
        if name not in self._tools:
            raise CallError([f"Unknown function '{name}' (known: {', '.join(self._tools)})"])
        return self._tools[name]

    def _arguments(self, tool, call):
        kwargs, problems = tool.check(call["Call"]["arguments"])
        if problems:
            raise CallError(problems)
        return kwargs

    def _prepare(self, call):
        """(None, tool, kwargs) for a call to make, or (answer, None, None)
        when the call cannot be made and its error result is the answer."""
        try:
            tool = self._tool_for(call)
        except CallError as error:
            result = {"output_schema": [], "records": [], "status": "Error", "error_message": str(error)}
            return quorvil.serialize({"Result": result}), None, None
        try:
            return None, tool, self._arguments(tool, call)
        except CallError as error:
            return self._error_result(tool, str(error)), None, None

    @staticmethod
    def _error_result(tool, message):
        return quorvil.serialize_result(tool.function, [], status="ERROR", error=message)
