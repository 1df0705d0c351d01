"""The low level: every export of the TavrinComm library, bound with its exact C signature.

Importing this module loads the library (see tavrin._loader for where it is looked for) and
binds each line of signatures.txt: ``tavrin.lib.GetOutputPower(0, ctypes.byref(power))`` is the
C call, with its 1-or-0 result. Output arguments take ``ctypes.byref()`` of a value of the
pointed-to type; ``char*`` buffers take ``ctypes.create_string_buffer(n)``.

The library reads TAVRIN_DRIVER and TAVRIN_SIM when it loads: set them before the first use.
"""

from ._loader import load_library
from ._signatures import bind, read_table
from ._structs import DeviceInformation, TavrinProgramData

path, _library = load_library()
signatures = read_table()
for _signature in signatures:
    globals()[_signature.name] = bind(_library, _signature)
del _signature

__all__ = ["DeviceInformation", "TavrinProgramData", "path", "signatures"]
__all__.extend(signature.name for signature in signatures)
