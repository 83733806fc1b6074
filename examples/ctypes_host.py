"""A host reaching libquorvil.so through its language's foreign-function
interface: Python's ctypes, without the quorvil extension module. The same
pattern works from any language that can call C.

    python3 examples/ctypes_host.py [PATH_TO_LIBQUORVIL]

Without a path it loads the libquorvil that the system's loader finds.
"""

import ctypes
import ctypes.util
import json
import sys


class Quorvil:
    """The four conversions of the C ABI, as str in and str (or None) out."""

    def __init__(self, path):
        self._lib = ctypes.CDLL(path)
        # c_void_p rather than c_char_p: ctypes would copy a c_char_p result
        # and drop the pointer that has to go back to quorvil_free_string.
        for name in ("quorvil_parse", "quorvil_serialize", "quorvil_to_json", "quorvil_from_json"):
            function = getattr(self._lib, name)
            function.argtypes = [ctypes.c_char_p]
            function.restype = ctypes.c_void_p
        self._lib.quorvil_free_string.argtypes = [ctypes.c_void_p]
        self._lib.quorvil_free_string.restype = None

    def _call(self, name, text):
        pointer = getattr(self._lib, name)(text.encode())
        if pointer is None:  # the C ABI reports failure as null, with no reason
            return None
        try:
            return ctypes.string_at(pointer).decode()
        finally:
            self._lib.quorvil_free_string(pointer)

    def parse(self, text):
        result = self._call("quorvil_parse", text)
        return None if result is None else json.loads(result)

    def serialize(self, message):
        return self._call("quorvil_serialize", json.dumps(message))

    def to_json(self, text):
        result = self._call("quorvil_to_json", text)
        return None if result is None else json.loads(result)

    def from_json(self, document):
        return self._call("quorvil_from_json", json.dumps(document))


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else ctypes.util.find_library("quorvil")
    if path is None:
        sys.exit("libquorvil not found: pass its path")
    quorvil = Quorvil(path)

    # The agent's call, read as messages and as a JSON document.
    call = "[CALL]\n[get_weather]\ncity:Paris\nunits:metric\n"
    messages = quorvil.parse(call)
    print("parse:", messages)
    print("to_json:", quorvil.to_json(call))
    print("serialize:", repr(quorvil.serialize(messages[0])))

    # The application's answer, written from a JSON document.
    answer = {"result": {"status": "SUCCESS", "data": [{"city": "Paris", "temp": 21.5}]}}
    print("from_json:")
    print(quorvil.from_json(answer), end="")

    # Text that does not parse gives None: the C ABI carries no error text.
    print("bad type:", quorvil.parse("[SCHEMA:Reading]\nwhen:date\n"))


if __name__ == "__main__":
    main()
