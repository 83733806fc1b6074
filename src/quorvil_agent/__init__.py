"""The agent's side of quorvil in a few lines: offer functions, read the
agent's calls, run them and answer.

    box = quorvil_agent.Toolbox([get_weather, search_issues])
    prompt = box.definitions          # shown to the agent
    results = box.run(agent_reply)    # text to hand back; "" when the reply holds no call

Built only on the functions of the quorvil module.
"""

from ._reply import read_calls
from ._toolbox import CallError, Toolbox

__all__ = ["Toolbox", "CallError", "read_calls"]

# Tracebacks and reprs name the classes where users import them from.
Toolbox.__module__ = CallError.__module__ = __name__
