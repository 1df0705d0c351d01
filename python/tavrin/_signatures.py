"""The table of the library's exports (signatures.txt) and the ctypes types of its C types.

The build writes the table from the library's header (comm/include/TavrinComm.h) into the
package it makes: the runnable copy in its python/ folder, the wheel and the install.
"""

import ctypes
import re
from importlib import resources
from typing import List, NamedTuple

from ._structs import DeviceInformation, TavrinProgramData
from .errors import TavrinError

TABLE_NAME = "signatures.txt"


class Parameter(NamedTuple):
    type: str  # C type, spaced as "const char*", "uint16_t*"
    name: str


class Signature(NamedTuple):
    result: str
    name: str
    parameters: List[Parameter]


_PROTOTYPE = re.compile(r"(\w+)\s+(\w+)\s*\(([^)]*)\)\s*;")

_CTYPES = {
    "int32_t": ctypes.c_int32,
    "uint32_t": ctypes.c_uint32,
    "uint16_t": ctypes.c_uint16,
    "uint8_t": ctypes.c_uint8,
    "float": ctypes.c_float,
    "char": ctypes.c_char,
    "DeviceInformation": DeviceInformation,
    "TavrinProgramData": TavrinProgramData,
}


def parse_parameters(text):
    """The parameters of a C parameter list: "uint16_t index, float* power" or "void"."""
    text = " ".join(text.split())
    if text in ("", "void"):
        return []
    parameters = []
    for item in text.split(","):
        declared = re.fullmatch(r"\s*(.*?)\s*(\w+)\s*", item)
        if declared is None:
            raise ValueError(f"cannot read the parameter {item!r}")
        c_type = re.sub(r"\s*\*", "*", declared.group(1))
        parameters.append(Parameter(c_type, declared.group(2)))
    return parameters


def parse_prototype(match):
    result, name, parameters = match.groups()
    return Signature(result, name, parse_parameters(parameters))


def parse_table(text):
    """The signatures of a table: one C prototype a line; "#" starts a comment line."""
    signatures = []
    for number, line in enumerate(text.splitlines(), start=1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        match = _PROTOTYPE.fullmatch(line)
        if match is None:
            raise ValueError(f"{TABLE_NAME}:{number}: not a prototype: {line!r}")
        signatures.append(parse_prototype(match))
    return signatures


def read_table():
    table = resources.files(__package__).joinpath(TABLE_NAME)
    if not table.is_file():
        raise TavrinError(
            f"this tavrin package lacks {TABLE_NAME}, the table of the library's exports that "
            "the build makes: use the package that the build leaves in its python/ folder, "
            "its wheel, or its install"
        )
    return parse_table(table.read_text("ascii"))


def ctype(c_type):
    """The ctypes type of a C type of the table: scalars, pointers to them, text pointers."""
    if c_type == "const char*":
        return ctypes.c_char_p  # NUL-terminated text in: bytes
    if c_type.endswith("*"):
        return ctypes.POINTER(ctype(c_type[:-1]))  # char* is a buffer the library writes
    try:
        return _CTYPES[c_type]
    except KeyError:
        raise ValueError(f"no ctypes type for the C type {c_type!r}") from None


def bind(library, signature):
    """The export of `library` named by `signature`, with its result and argument types set."""
    function = getattr(library, signature.name)
    function.restype = ctype(signature.result)
    function.argtypes = [ctype(parameter.type) for parameter in signature.parameters]
    return function
