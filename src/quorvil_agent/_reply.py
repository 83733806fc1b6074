"""The calls in an agent's reply."""

import quorvil

from ._arguments import WHITE_SPACE


def read_calls(reply):
    """The Call messages of the reply, in order. Code fence lines (three
    backticks, with or without a language) are left out; each becomes an empty
    line, so that prose right after a closing fence is not read as one more
    argument of the call above it. Prose outside blocks is skipped as parse
    skips it, and a reply parse rejects raises its ValueError."""
    if not isinstance(reply, str):
        raise TypeError(f"reply must be a str, not '{type(reply).__qualname__}'")
    lines = reply.split("\n")
    text = "\n".join("" if line.strip(WHITE_SPACE).startswith("```") else line for line in lines)
    return [message for message in quorvil.parse(text) if "Call" in message]
