"""The TavrinComm LED light meter library from Python.

    import tavrin

    with tavrin.Meters() as meters:          # finds the meters; polls them in the background
        meter = meters[0]
        print(meter.name, meter.power(), "W")

``tavrin.Meters`` and ``tavrin.Meter`` are the high level; ``tavrin.lib`` is every export of the
library with its exact C signature. The library is loaded on first use of either, and reads
TAVRIN_DRIVER and TAVRIN_SIM then: set them before. It is looked for in TAVRIN_LIBRARY, then
inside this package, then by the system's library search.
"""

from ._version import __version__
from .errors import (
    LibraryNotFound,
    MeterError,
    MeterInUse,
    MeterNotActive,
    NoReply,
    Refused,
    TavrinError,
)

# Names whose modules load the library, imported when first used.
_LOADING = {
    "lib": ("lib", None),
    "Meters": ("_meters", "Meters"),
    "Meter": ("_meter", "Meter"),
    "Measurement": ("_meter", "Measurement"),
    "Information": ("_information", "Information"),
    "DataLog": ("_datalog", "DataLog"),
    "Reading": ("_reading", "Reading"),
}

__all__ = [
    "__version__",
    "LibraryNotFound",
    "MeterError",
    "MeterInUse",
    "MeterNotActive",
    "NoReply",
    "Refused",
    "TavrinError",
    *_LOADING,
]


def __getattr__(name):
    if name not in _LOADING:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    import importlib

    module_name, attribute = _LOADING[name]
    module = importlib.import_module(f"{__name__}.{module_name}")
    value = module if attribute is None else getattr(module, attribute)
    globals()[name] = value
    return value
