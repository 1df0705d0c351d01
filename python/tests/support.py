"""Where the tests find the build, and how they run Python programs against it."""

import os
import pathlib
import subprocess
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
SOURCE_PACKAGE_DIR = REPOSITORY / "python"
BUILD_DIR = pathlib.Path(os.environ.get("TAVRIN_BUILD_DIR", REPOSITORY / "build" / "normal"))
LIBRARY = BUILD_DIR / "comm" / "libTavrinComm.so"
TOOL = BUILD_DIR / "bin" / "tavrin"  # the tavrin program of the same build
SIM_PROGRAM = BUILD_DIR / "bin" / "tavrin-sim"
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


def _environment(sim, env):
    environment = dict(os.environ)
    environment.pop("TAVRIN_SIM", None)
    if sim is not None:
        environment["TAVRIN_SIM"] = sim
    environment.update(env or {})
    return environment


def run_python(arguments, *, sim=None, path=PACKAGE_DIR, library=True, cwd=None,
               timeout=120, env=None):
    """Runs this interpreter with `arguments` in a process of its own, on simulated meters
    (`sim` as TAVRIN_SIM, unset for the default meter), importing tavrin from `path`, with the
    variables of `env` on top. With `library` False the package must find the library by
    itself."""
    environment = _environment(sim, env)
    environment["PYTHONPATH"] = str(path)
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


def run_tool(arguments, *, sim=None, env=None, timeout=120):
    """Runs the tavrin program of the build, as run_python() runs Python."""
    return subprocess.run([str(TOOL), *arguments], env=_environment(sim, env),
                          capture_output=True, text=True, timeout=timeout)


class SimProgram:
    """tavrin-sim running for a test: meters on pseudo-terminals, which the tty backend of
    another process reaches (`env`); `command("pull 1")` types into its console."""

    def __init__(self, config):
        self._process = subprocess.Popen(
            [str(SIM_PROGRAM), config], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        line = self._process.stdout.readline()  # export TAVRIN_DRIVER=tty TAVRIN_SYSFS_ROOT=...
        assert line.startswith("export TAVRIN_DRIVER=tty "), line
        self.env = dict(word.split("=", 1) for word in line.split()[1:])

    def command(self, line):
        self._process.stdin.write(line + "\n")
        self._process.stdin.flush()

    def close(self):
        self._process.terminate()
        self._process.wait(timeout=30)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
