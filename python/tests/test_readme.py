"""The Python example of docs/using.md runs as written, against the package the build made."""

import re

from support import BUILD_DIR, REPOSITORY, run_python


def documented_example():
    section = (REPOSITORY / "docs" / "using.md").read_text().split("\n## Python\n", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_documented_example_runs_as_written(tmp_path):
    example = documented_example()
    assert len(example.splitlines()) == 10
    (tmp_path / "example.py").write_text(example)
    # TAVRIN_DRIVER=sim PYTHONPATH=build/normal/python /usr/bin/python3 example.py
    run = run_python(["example.py"], path=BUILD_DIR / "python", library=False, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    meters, power, log = run.stdout.splitlines()
    assert meters == "0 SIM00001 SIM00001 (365, 385, 405, 450, 470)"
    assert re.fullmatch(r"0\.85\d\d W, 2\d\.\d\d °C", power)
    assert log.startswith("3 readings; the first: Reading(number=1, wavelength=405,")
