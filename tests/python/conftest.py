"""Finds the built module: QUORVIL_BUILD_DIR names the build directory
(ctest sets it, together with PYTHONPATH=<build>/src/lib). With
QUORVIL_INSTALLED=<directory> instead, the tests take the module that Python
finds on its own path, which must be the one installed in that directory
(site-packages of an environment a wheel went into)."""

import ctypes
import json
import os
import pathlib
import sys

import pytest


def _module_dir():
    build = os.environ.get("QUORVIL_BUILD_DIR")
    if not build:
        raise pytest.UsageError("set QUORVIL_BUILD_DIR to the CMake build directory "
                                "(or QUORVIL_INSTALLED to the directory of an installed module)")
    directory = pathlib.Path(build) / "src" / "lib"
    if not any(directory.glob("quorvil.cpython-314-*.so")):
        raise pytest.UsageError(f"no quorvil module in {directory}: build it first")
    return directory


_INSTALLED = os.environ.get("QUORVIL_INSTALLED")
if not _INSTALLED:
    _DIR = str(_module_dir())
    if _DIR not in sys.path:
        sys.path.insert(0, _DIR)

import quorvil  # noqa: E402

if _INSTALLED and pathlib.Path(quorvil.__file__).parent.resolve() != pathlib.Path(_INSTALLED).resolve():
    raise pytest.UsageError(f"imported {quorvil.__file__}, not the module installed in {_INSTALLED}")


def running_under_asan():
    """True when AddressSanitizer is loaded into this process."""
    return hasattr(ctypes.CDLL(None), "__asan_init")


class CFace:
    """The C functions of the same shared object, reached through ctypes."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        for name in ("quorvil_parse", "quorvil_serialize", "quorvil_to_json", "quorvil_from_json"):
            function = getattr(self.lib, name)
            function.restype = ctypes.c_void_p
            function.argtypes = [ctypes.c_char_p]
        self.lib.quorvil_free_string.restype = None
        self.lib.quorvil_free_string.argtypes = [ctypes.c_void_p]

    def call(self, name, text):
        """The result as str, or None for a null result. text is a str, or
        bytes given as they are (UTF-8 or not)."""
        argument = text.encode() if isinstance(text, str) else text
        pointer = getattr(self.lib, name)(argument)
        if pointer is None:
            return None
        try:
            return ctypes.string_at(pointer).decode()
        finally:
            self.lib.quorvil_free_string(pointer)

    def parse(self, text):
        result = self.call("quorvil_parse", text)
        return None if result is None else json.loads(result)

    def serialize(self, message):
        return self.call("quorvil_serialize", json.dumps(message))

    def to_json(self, text):
        result = self.call("quorvil_to_json", text)
        return None if result is None else json.loads(result)

    def from_json(self, document):
        return self.call("quorvil_from_json", json.dumps(document))


@pytest.fixture(scope="session")
def cface():
    return CFace(quorvil.__file__)
