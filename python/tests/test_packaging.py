"""What the build makes of the package: the wheel bundling the library it built, the install
into a prefix's Python path that finds the prefix's library, and the one table that only the
build gives the package."""

import os
import re
import subprocess
import zipfile

from support import BUILD_DIR, SOURCE_PACKAGE_DIR, run_python
from tavrin import __version__

FIRST_METER = """
import tavrin
print(tavrin.lib.path)
with tavrin.Meters() as meters:
    print([meter.serial for meter in meters])
"""


def cache_value(name):
    cache = (BUILD_DIR / "CMakeCache.txt").read_text()
    return re.search(rf"^{name}:\w+=(.*)$", cache, re.M).group(1)


def test_the_wheel_bundles_the_library_it_was_built_with(tmp_path):
    (wheel,) = BUILD_DIR.glob("tavrin-*.whl")
    assert wheel.name.startswith(f"tavrin-{__version__}-py3-none-linux_")
    with zipfile.ZipFile(wheel) as archive:
        archive.extractall(tmp_path)
    run = run_python(["-c", FIRST_METER], sim="meters=1;pace=off", path=tmp_path, library=False)
    assert run.returncode == 0, run.stderr
    assert run.stdout == f"{tmp_path}/tavrin/_lib/libTavrinComm.so\n['SIM00001']\n"


def test_cmake_install_puts_the_package_where_the_prefix_python_looks(tmp_path):
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(tmp_path)],
                   check=True, capture_output=True)
    packages = tmp_path / cache_value("TAVRIN_PYTHON_INSTALL_DIR")
    library = tmp_path / cache_value("CMAKE_INSTALL_LIBDIR") / "libTavrinComm.so"
    run = run_python(["-c", FIRST_METER], sim="meters=1;pace=off", path=packages, library=False)
    assert run.returncode == 0, run.stderr
    assert run.stdout == f"{os.path.realpath(library)}\n['SIM00001']\n"


def test_a_package_without_the_builds_table_of_exports_says_where_to_get_one():
    # The sources alone lack signatures.txt, which the build reads from the library's header.
    run = run_python(["-c", "import tavrin.lib"], path=SOURCE_PACKAGE_DIR)
    assert run.returncode != 0
    assert "tavrin.errors.TavrinError: this tavrin package lacks signatures.txt" in run.stderr
