"""Where the tests find the build, and how they run Python programs against it."""

import os
import pathlib
import subprocess
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SOURCE_PACKAGE_DIR = REPOSITORY / "python"
BUILD_DIR = pathlib.Path(os.environ.get("TAVRIN_BUILD_DIR", REPOSITORY / "build" / "normal"))
LIBRARY = BUILD_DIR / "comm" / "libTavrinComm.so"
# The package as the build makes it from python/: the modules, and the table of the library's
# exports that the build reads from the library's header.
PACKAGE_DIR = BUILD_DIR / "python"
EXPORT_LIST = BUILD_DIR / "comm" / "exports.txt"
SESSION_SIM = "meters=2;log=100;pace=off"


def stale_modules():
    """The package's modules whose copy in the build differs from the source, or is missing."""
    built = PACKAGE_DIR / "tavrin"
    return [
        source.name
        for source in sorted((SOURCE_PACKAGE_DIR / "tavrin").glob("*.py"))
        if not (built / source.name).is_file()
        or (built / source.name).read_bytes() != source.read_bytes()
    ]


def run_python(arguments, *, sim=None, path=PACKAGE_DIR, library=True, cwd=None, timeout=120):
    """Runs this interpreter with `arguments` in a process of its own, on simulated meters
    (`sim` as TAVRIN_SIM, unset for the default meter), importing tavrin from `path`. With
    `library` False the package must find the library by itself."""
    environment = dict(os.environ, PYTHONPATH=str(path))
    environment.pop("TAVRIN_SIM", None)
    if sim is not None:
        environment["TAVRIN_SIM"] = sim
    if not library:
        environment.pop("TAVRIN_LIBRARY", None)
    return subprocess.run(
        [sys.executable, *arguments],
        env=environment,
        cwd=cwd,
        capture_output=True,
        text=True,
        timeout=timeout,
    )
