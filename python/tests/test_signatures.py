"""The table of exports (tavrin/signatures.txt, which the build reads from the library's header)
against the header and the library's export list, and the ctypes bindings made from it."""

import ctypes
import re

import pytest

from support import EXPORT_LIST, REPOSITORY
from tavrin import _signatures
from tavrin._structs import DeviceInformation, TavrinProgramData

HEADER = (REPOSITORY / "comm" / "include" / "TavrinComm.h").read_text()
# Read here on its own, apart from the build's reading, so that each checks the other.
HEADER_PROTOTYPE = re.compile(r"TAVRIN_API\s+(\w+)\s+TAVRIN_CALL\s+(\w+)\s*\(([^)]*)\)\s*;")


def header_signatures():
    return {
        match.group(2): _signatures.parse_prototype(match)
        for match in HEADER_PROTOTYPE.finditer(HEADER)
    }


def table_signatures():
    return {signature.name: signature for signature in _signatures.read_table()}


def test_the_table_declares_every_export_as_the_header_does():
    header, table = header_signatures(), table_signatures()
    assert len(_signatures.read_table()) == len(table)  # no export twice
    assert sorted(table) == sorted(header)
    for name, declared in header.items():
        assert table[name] == declared, name


def test_the_table_names_exactly_the_names_the_library_exports():
    # The exported_symbols test holds the built library to the same list.
    assert set(table_signatures()) == set(EXPORT_LIST.read_text().split())


def header_struct_fields(name):
    body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (name, name), HEADER, re.S).group(1)
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
    fields = []
    for declaration in filter(None, (part.strip() for part in body.split(";"))):
        declared = re.fullmatch(r"(\w+\**)\s+(\**\w+)(?:\[(\d+)\])?", declaration)
        c_type, field, count = declared.groups()
        c_type += "*" * field.count("*")
        field_type = _signatures.ctype(c_type)
        if c_type == "char*":
            field_type = ctypes.c_char_p  # a text the caller's buffer holds
        if count:
            field_type = field_type * int(count)
        fields.append((field.strip("*"), field_type))
    return fields


@pytest.mark.parametrize("struct", [DeviceInformation, TavrinProgramData], ids=lambda s: s.__name__)
def test_the_blocks_are_laid_out_as_the_header_declares_them(struct):
    declared = header_struct_fields(struct.__name__)
    ours = struct._fields_
    assert [name for name, _ in ours] == [name for name, _ in declared]
    for (name, our_type), (_, declared_type) in zip(ours, declared):
        assert our_type == declared_type, name


def test_device_information_is_272_bytes_without_gaps():
    assert ctypes.sizeof(DeviceInformation) == 272


@pytest.mark.parametrize(
    "name, result, arguments",
    [
        ("UpdateData", ctypes.c_int32, []),
        ("GetOutputPower", ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_float)]),
        ("GetInformation", ctypes.c_int32, [ctypes.c_uint16, ctypes.POINTER(DeviceInformation)]),
        ("SetDeviceName", ctypes.c_int32, [ctypes.c_uint16, ctypes.c_char_p, ctypes.c_uint16]),
        ("RequestIdentity", ctypes.c_int32,
         [ctypes.c_uint16, ctypes.POINTER(ctypes.c_char), ctypes.c_uint8]),
        ("SetWavelengthCalData", ctypes.c_int32, [ctypes.c_uint32, ctypes.c_int32, ctypes.c_float]),
    ],
)
def test_tavrin_lib_binds_the_exports_with_their_c_types(name, result, arguments):
    from tavrin import lib

    function = getattr(lib, name)
    assert function.restype is result
    assert list(function.argtypes) == arguments


def test_tavrin_lib_binds_every_export_of_the_table():
    from tavrin import lib

    for signature in _signatures.read_table():
        function = getattr(lib, signature.name)
        assert len(function.argtypes) == len(signature.parameters), signature.name
