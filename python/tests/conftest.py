"""The tests run the package of python/ against the library the project built: TAVRIN_BUILD_DIR,
or build/normal of this checkout. The library runs simulated meters in the test process (two
meters with 100 readings each, the wire's pace off), and keeps meter names in a settings folder
of the test run, never the user's own.
"""

import datetime
import os
import tempfile

import pytest

from support import LIBRARY, SESSION_SIM


def pytest_configure(config):
    if not LIBRARY.exists():
        pytest.exit(
            f"no library at {LIBRARY}: build the project first (cmake --build build/normal) "
            "or set TAVRIN_BUILD_DIR to the build folder",
            returncode=4,
        )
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
