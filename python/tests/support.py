"""Where the tests find the build, and how they run Python programs against it."""

import os
import pathlib
import subprocess
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SOURCE_PACKAGE_DIR = REPOSITORY / "python"
BUILD_DIR = pathlib.Path(os.environ.get("TAVRIN_BUILD_DIR", REPOSITORY / "build" / "normal"))
LIBRARY = BUILD_DIR / "comm" / "libTavrinComm.so"
SESSION_SIM = "meters=2;log=100;pace=off"


def run_python(arguments, *, sim=None, path=SOURCE_PACKAGE_DIR, library=True, cwd=None,
               timeout=120):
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
