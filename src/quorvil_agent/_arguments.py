"""Argument values, as the agent writes them, read into Python values.

The readings are the library's own: the values become the cells of one data
record whose fields carry the inputs' types, and the JSON export of that record
(`quorvil.to_json`) gives each cell as its type reads it. So an int, a float or
a JSON value is read exactly as everywhere else in the library.
"""

import re

import quorvil

# The characters with the Unicode White_Space property: what the notation
# trims from lines and cells.
WHITE_SPACE = ("\t\n\x0b\x0c\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005"
               "\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000")

# The type words of the structured form with a reading of their own, and the
# field type that gives it; any, a reference and a str's JSON string literal
# read as a JSON value.
_NUMBER_FIELDS = {"Int": "int", "Float": "float"}

_INT64 = range(-(1 << 63), 1 << 63)

# A "|" right after an odd run of backslashes is no JSON (JSON has no "\|"
# escape), but written as "\u007c" it would turn into a valid escape.
_ESCAPED_BAR = re.compile(r"(?<!\\)(?:\\\\)*\\\|")


class NotRead:
    """Marks a text that does not read as its type."""

    def __repr__(self):
        return "NOT_READ"


NOT_READ = NotRead()


def read_values(typed_texts):
    """The value of each (param_type, text) pair, the text already trimmed:
    Int and Float by the library's integer and float readings (NOT_READ when
    the text is neither); Str the text, except that a JSON string literal is
    decoded; anything else the JSON value the text holds, or the text itself
    when it holds none. One call of the library reads them all."""
    fields, cells, pending = ["row:int"], ["0"], []
    for param_type, text in typed_texts:
        field = _NUMBER_FIELDS.get(param_type, "any") if isinstance(param_type, str) else "any"
        cell = None if param_type == "Str" and not text.startswith('"') else _as_cell(text)
        if cell is not None:
            fields.append(f"v{len(fields)}:{field}")
            cells.append(cell)
        pending.append((param_type, text, cell))
    row = {}
    if len(cells) > 1:
        document = f"[SCHEMA:Arguments]\n{'|'.join(fields)}\n[DATA]\n{'|'.join(cells)}\n"
        (row,) = quorvil.to_json(document)["Arguments"]
    values, column = [], 0
    for param_type, text, cell in pending:
        if cell is None:
            # No JSON value and no number: the text stays text.
            values.append(NOT_READ if param_type in _NUMBER_FIELDS else text)
            continue
        column += 1
        values.append(_interpret(param_type, text, cell, row[f"v{column}"]))
    return values


def _as_cell(text):
    """The text as a record cell that reads as the text would, or None when no
    cell can carry it: "_" (a cell's word for empty) and a "|" that cannot be
    escaped, neither of which is a number or a JSON value. A "|" can only
    stand inside a JSON string, where "\\u007c" reads the same. A line feed
    would end the record; it is JSON whitespace outside strings and not
    allowed inside them, as a tab is, so a tab stands in for it."""
    if text == "_" or _ESCAPED_BAR.search(text):
        return None
    return text.replace("|", "\\u007c").replace("\n", "\t")


def _interpret(param_type, text, cell, value):
    if param_type == "Int":
        # A text that is no integer falls back to its JSON value, which may be
        # an integer beyond the signed range (an unsigned one): no int here.
        return value if type(value) is int and value in _INT64 else NOT_READ
    if param_type == "Float":
        if type(value) is float:
            return value
        # The float reading gives null for infinity and not-a-number; a JSON
        # null, the only other way to null, is the word "null" alone.
        return float(text) if value is None and text != "null" else NOT_READ
    if type(value) is str and value == cell:
        return text  # no JSON: the value is the text itself
    if param_type == "Str":
        return value if type(value) is str else text
    return value
