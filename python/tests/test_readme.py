"""The Python section of docs/using.md runs as written, after only the README's first command,
against the package the build made; and its command table names the commands of both
programs."""

import os
import re
import subprocess

from support import BUILD_DIR, REPOSITORY, TOOL

USING = REPOSITORY / "docs" / "using.md"
# The build target that makes build/<variant>/python, the package's runnable copy.
PACKAGE_COPY_TARGET = "python_wheel"


def section(heading):
    """The text of a section of docs/using.md, from its heading to the next one of its level."""
    level = len(heading.split(" ", 1)[0])
    text = USING.read_text().split(f"\n{heading}\n", 1)[1]
    return re.split(rf"\n#{{1,{level}}} ", text, maxsplit=1)[0]


def blocks(text, language):
    return re.findall(rf"```{language}\n(.*?)```", text, re.S)


def run_as_written(script, cwd):
    """Runs shell lines as a user pastes them, from a folder that stands where the source tree
    is: its build/normal is this build."""
    (cwd / "build").mkdir(exist_ok=True)
    (cwd / "build" / "normal").symlink_to(BUILD_DIR)
    environment = {name: value for name, value in os.environ.items()
                   if not name.startswith("TAVRIN_")}
    environment["XDG_CONFIG_HOME"] = str(cwd / "config")
    return subprocess.run(["bash", "-e", "-c", script], cwd=cwd, env=environment,
                          capture_output=True, text=True, timeout=300)


def test_the_first_readme_command_builds_what_the_python_section_uses():
    first = blocks((REPOSITORY / "README.md").read_text(), "sh")[0].split()[0]
    build_line = re.search(r"^cmake --build .*--target.*$", (REPOSITORY / first).read_text(), re.M)
    assert PACKAGE_COPY_TARGET in build_line.group(0).split()
    assert (BUILD_DIR / "python" / "tavrin" / "__init__.py").exists()


def test_the_documented_example_runs_as_written(tmp_path):
    python = section("## Python")
    example = blocks(python, "python")[0]
    assert len(example.splitlines()) == 10
    (tmp_path / "example.py").write_text(example)
    # TAVRIN_DRIVER=sim PYTHONPATH=build/normal/python /usr/bin/python3 example.py
    run = run_as_written(blocks(python, "sh")[0], tmp_path)
    assert run.returncode == 0, run.stderr
    meters, power, log = run.stdout.splitlines()
    assert meters == "0 SIM00001 SIM00001 (365, 385, 405, 450, 470)"
    assert re.fullmatch(r"0\.85\d\d W, 2\d\.\d\d °C", power)
    assert log.startswith("3 readings; the first: Reading(number=1, wavelength=405,")


def test_the_command_lines_run_as_written(tmp_path):
    (script,) = blocks(section("### `python3 -m tavrin`"), "sh")
    run = run_as_written(script, tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("slot,serial_number,name,description,link\n0,SIM00001,")
    assert "\nidentity           QX7300 Meter v1.25\n" in run.stdout
    assert "\noption 2  0 nm\n" in run.stdout
    assert len((tmp_path / "log.csv").read_text().splitlines()) == 41
    assert (tmp_path / "log.png").read_bytes().startswith(b"\x89PNG")


def test_the_command_table_names_the_commands_of_both():
    from tavrin._cli import build_parser

    table = section("## Command line").split("| command | `tavrin` | `python3 -m tavrin` | does |")[1]
    rows = {}
    for line in table.strip().splitlines()[1:]:
        if not line.startswith("|"):
            break
        command, in_tool, in_python = [cell.strip() for cell in line.split("|")[1:4]]
        rows[command.strip("`").split()[0].rstrip("`,")] = (in_tool, in_python)
    tool_help = subprocess.run([str(TOOL), "--help"], capture_output=True, text=True).stdout
    tool_commands = set(re.findall(r"^  (\w+)  ", tool_help.split("Subcommands:")[1], re.M))
    python_commands = set(build_parser()._subparsers._group_actions[0].choices)
    assert set(rows) == tool_commands | python_commands
    for command, cells in rows.items():
        expected = ("yes" if command in tool_commands else "",
                    "yes" if command in python_commands else "")
        assert cells == expected, command
