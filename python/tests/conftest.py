"""The tests run the package of python/, as the project's build made it, against the library the
build made: TAVRIN_BUILD_DIR, or build/normal of this checkout. The build's copy of the package
holds the table of the library's exports, which it reads from the library's header; a module
changed since the last build stops the run until the build has copied it. The library runs
simulated meters in the test process (two meters with 100 readings each, the wire's pace off),
and keeps meter names in a settings folder of the test run, never the user's own.
"""

import datetime
import os
import sys
import tempfile

import pytest

from support import BUILD_DIR, LIBRARY, PACKAGE_DIR, SESSION_SIM, stale_modules


def pytest_configure(config):
    build_first = (
        f"build the project first (cmake --build {BUILD_DIR}) or set TAVRIN_BUILD_DIR to the "
        "build folder"
    )
    if not LIBRARY.exists():
        pytest.exit(f"no library at {LIBRARY}: {build_first}", returncode=4)
    stale = stale_modules()
    if stale:
        pytest.exit(
            f"the package in {PACKAGE_DIR} is older than python/tavrin ({', '.join(stale)}): "
            f"{build_first}",
            returncode=4,
        )
    sys.path.insert(0, str(PACKAGE_DIR))
    os.environ.update(
        TAVRIN_LIBRARY=str(LIBRARY),
        TAVRIN_DRIVER="sim",
        TAVRIN_SIM=SESSION_SIM,
        XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="tavrin-python-tests-"),
    )


def utc_today():
    return datetime.datetime.now(datetime.timezone.utc).date()


@pytest.fixture(scope="session")
def switched_on():
    """The days on which the simulated meters may have been switched on (and filled their logs):
    the library starts them when it loads, inside the `meters` fixture."""
    return {utc_today()}


@pytest.fixture(scope="session")
def meters(switched_on):
    """The session's two simulated meters, polled in the background as a host would."""
    import tavrin

    with tavrin.Meters() as meters:
        switched_on.add(utc_today())
        yield meters
