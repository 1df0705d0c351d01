"""Finding and loading the TavrinComm library.

Places, in order:
1. the file named by TAVRIN_LIBRARY, when set (and only that file: a library the user named is
   never silently replaced by another one);
2. the copy inside the package, tavrin/_lib/ (a wheel built by the project bundles the library it
   built; an installed package links the library installed beside it);
3. the system's library search for TavrinComm (the dynamic linker's cache, LD_LIBRARY_PATH).
The current directory is never searched.
"""

import ctypes
import ctypes.util
import os

from .errors import LibraryNotFound

LIBRARY_VARIABLE = "TAVRIN_LIBRARY"
TIMING_VARIABLE = "TAVRIN_TIMING"
SYSTEM_NAME = "TavrinComm"
BUNDLED_NAME = "TavrinComm.dll" if os.name == "nt" else "libTavrinComm.so"
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def bundled_path(package_dir=PACKAGE_DIR):
    return os.path.join(package_dir, "_lib", BUNDLED_NAME)


def prepare_environment(environ=os.environ):
    """Sets what the library reads when it loads. A Python host waits for replies as they come,
    so the library may hand them over as soon as they are complete, unless the user chose a
    timing of their own."""
    environ.setdefault(TIMING_VARIABLE, "fast")


def _not_found(looked):
    places = "".join(f"\n  - {place}" for place in looked)
    return LibraryNotFound(
        f"cannot load the {SYSTEM_NAME} library; looked at:{places}\n"
        f"Set {LIBRARY_VARIABLE} to the library file (for example "
        f"build/normal/comm/libTavrinComm.so), or install the library."
    )


def _open(open_library, target, place, looked):
    """(target, handle), or None with the reason noted under `place` in `looked`."""
    try:
        return target, open_library(target)
    except OSError as error:
        looked.append(f"{place}: {error}")
        return None


def load_library(
    environ=os.environ,
    package_dir=PACKAGE_DIR,
    system_search=ctypes.util.find_library,
    open_library=ctypes.CDLL,
):
    """Returns (path or name loaded, library handle); raises LibraryNotFound naming every place
    looked at and why each one failed."""
    prepare_environment(environ)
    looked = []
    chosen = environ.get(LIBRARY_VARIABLE)
    if chosen:
        place = f"{LIBRARY_VARIABLE}={chosen}"
        loaded = _open(open_library, os.path.abspath(chosen), place, looked)
        if loaded:
            return loaded
        raise _not_found(looked)
    looked.append(f"{LIBRARY_VARIABLE}: not set")

    bundled = bundled_path(package_dir)
    if os.path.exists(bundled):
        # The installed package links the library of its prefix: load it from there, so that
        # the libraries it needs are found beside it.
        loaded = _open(open_library, os.path.realpath(bundled), bundled, looked)
        if loaded:
            return loaded
    else:
        looked.append(f"{bundled}: no such file")

    place = f"the system's library search for {SYSTEM_NAME}"
    name = system_search(SYSTEM_NAME)
    if name:
        loaded = _open(open_library, name, f"{place} ({name})", looked)
        if loaded:
            return loaded
    else:
        looked.append(f"{place}: nothing found")
    raise _not_found(looked)
