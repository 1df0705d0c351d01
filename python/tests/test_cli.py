"""python3 -m tavrin, run as a user runs it: a process of its own on simulated meters, beside
the tavrin program of the same build, whose commands, output and exit statuses it shares."""

import csv
import datetime
import json
import math
import os
import re
import signal
import struct
import subprocess
import sys
import threading
import time

import pytest

from sim_log import date_code, expected_log, single
from support import PACKAGE_DIR, TOOL, SimProgram, run_python, run_tool

TWO_METERS = "meters=2;pace=off"
WATCH_COLUMNS = ["time_s", "power_W", "irradiance_W_per_cm2", "temperature_C", "time_utc",
                 "serial", "name", "wavelength_nm"]


def utc_ms(text):
    """Milliseconds since 1970 of "2025-03-14T09:26:53.589Z"; refuses any other shape."""
    assert len(text) == 24 and text.endswith("Z"), text
    moment = datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ")
    return round(moment.replace(tzinfo=datetime.timezone.utc).timestamp() * 1000)


def tavrin(*arguments, sim=TWO_METERS, env=None):
    return run_python(["-m", "tavrin", *arguments], sim=sim, env=env)


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", header[16:24])


def test_list_shows_every_meter_with_its_link():
    run = tavrin("list")
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "slot,serial_number,name,description,link",
        "0,SIM00001,SIM00001,LED Photavo Radiometer,ok",
        "1,SIM00002,SIM00002,LED Photavo Radiometer,ok",
    ]


def test_watch_prints_csv_samples():
    run = tavrin("-m", "SIM00002", "watch", "--count", "2", "--interval", "0.1")
    assert run.returncode == 0, run.stderr
    rows = list(csv.reader(run.stdout.splitlines()))
    assert rows[0] == WATCH_COLUMNS
    assert len(rows) == 3
    for _, power, irradiance, temperature, utc, serial, name, nm in rows[1:]:
        assert (serial, name, nm) == ("SIM00002", "SIM00002", "405")
        assert utc_ms(utc) == pytest.approx(time.time() * 1000, abs=60000)
        assert abs(float(power) - 0.8502) < 0.01
        assert abs(float(irradiance) - 0.8502) < 0.01
        assert 22 < float(temperature) < 26


def test_log_writes_the_log_as_csv(tmp_path):
    before = datetime.datetime.now(datetime.timezone.utc).date()
    run = tavrin("log", "-o", str(tmp_path / "log.csv"), sim="meters=1;log=5;seed=7;pace=off")
    assert run.returncode == 0, run.stderr
    with open(tmp_path / "log.csv", newline="") as file:
        rows = list(csv.reader(file))
    assert rows[0] == ["reading", "wavelength_nm", "date", "power_W", "irradiance_W_per_cm2",
                       "channel"]
    day = datetime.date.fromisoformat(rows[1][2])
    assert day >= before
    assert [
        (int(n), int(nm), date_code(datetime.date.fromisoformat(d)), single(float(p)),
         single(float(i)), int(c))
        for n, nm, d, p, i, c in rows[1:]
    ] == expected_log(seed=7, count=5, logged_on=day)


def test_plot_writes_a_png_of_the_log(tmp_path):
    picture = tmp_path / "log.png"
    run = tavrin("plot", str(picture), sim="meters=1;log=12;pace=off")
    assert run.returncode == 0, run.stderr
    assert run.stdout == f"{picture}: 12 readings of SIM00001\n"
    assert png_size(picture) == (1000, 600)


def test_errors_are_one_line_with_their_exit_status():
    several = tavrin("watch", "--count", "1")
    assert (several.returncode, several.stderr) == (
        1,
        "tavrin: 2 meters attached; choose one with --meter: slot 0 SIM00001, slot 1 SIM00002\n",
    )
    none = tavrin("list", sim="meters=0")
    assert (none.returncode, none.stderr) == (
        1, "tavrin: no meter found (is it plugged in and switched on? 'tavrin doctor' checks "
           "the usual reasons)\n")
    usage = tavrin("blink")
    assert (usage.returncode, usage.stderr) == (
        2, "tavrin: unknown command 'blink' (see 'python3 -m tavrin --help')\n")


# ---- one command line, two languages -----------------------------------------------------------

# Command lines that both programs take, or refuse, alike. Each runs on fresh simulated meters
# and a settings folder of its own, so that what one run sets no other run sees.
SAME_IN_BOTH = [
    ["list"],
    ["-m", "1", "info"],
    ["info", "--meter", "SIM00002"],
    ["-m", "0", "options"],
    ["-m", "0", "options", "set", "2", "0"],
    ["-m", "0", "wavelength"],
    ["-m", "0", "wavelength", "365"],
    ["-m", "SIM00002", "name"],
    ["-m", "1", "name", "Bench, left"],
    ["-m", "0", "log", "--count"],
    ["-m", "0", "log", "-c"],
    ["info"],
    ["-m", "Bench Z", "info"],
    ["-m", "0", "-m", "1", "list"],
    ["watch", "--interval", "0"],
    ["watch", "--interval", "soon"],
    ["watch", "--count", "0"],
    ["watch", "--duration", "0.05"],
    ["watch", "--format", "xml"],
    ["watch", "--csv", "--format", "json"],
    ["-m", "0", "watch", "--all", "--count", "1"],
    ["options", "set", "6", "450"],
    ["options", "set", "1", "751"],
    ["options", "set", "one", "450"],
    ["options", "set", "1"],
    ["options", "set"],
    ["wavelength", "abc"],
    ["wavelength", "1000"],
    ["name", "n" * 64],
    ["name", "two\nlines"],
    ["log", "-o", "/nonexistent/x.csv"],
    ["list", "--meter"],
    ["list", "extra"],
    ["log", "--count", "-o", "log.csv"],
]


@pytest.mark.parametrize("arguments", SAME_IN_BOTH, ids=lambda a: " ".join(a)[:40])
def test_python_and_the_tavrin_program_say_the_same(arguments, tmp_path):
    said = {}
    for program in ("c", "python"):
        env = {"TAVRIN_DRIVER": "sim", "XDG_CONFIG_HOME": str(tmp_path / program)}
        run = (run_tool(arguments, sim=TWO_METERS + ";log=7", env=env) if program == "c" else
               tavrin(*arguments, sim=TWO_METERS + ";log=7", env=env))
        said[program] = (run.returncode, run.stdout,
                         run.stderr.replace("'python3 -m tavrin ", "'tavrin "))
    assert said["python"] == said["c"]


def skeleton(line):
    """A row of watch with its numbers and times left out: what both programs write alike."""
    return re.sub(r'(?:(?<=[=:, ])|^)"?[0-9][0-9.e+:TZ-]*"?', "#", line)


def test_watch_all_rows_for_other_programs_as_the_tavrin_program_writes_them(tmp_path):
    """--all: one row per meter per sample in CSV, JSON lines and the line protocol, each with
    the UTC time of the reading, increasing meter by meter; the same rows as the tavrin
    program's but for the values and times."""
    env = {"TAVRIN_DRIVER": "sim", "XDG_CONFIG_HOME": str(tmp_path)}
    assert run_tool(["-m", "1", "name", "Bench, B=2"], sim=TWO_METERS, env=env).returncode == 0
    for form in ("csv", "json", "influx"):
        arguments = ["watch", "--all", "--format", form, "--count", "3", "--interval", "0.2"]
        python = tavrin(*arguments, env=env)
        assert python.returncode == 0, python.stderr
        c = run_tool(arguments, sim=TWO_METERS, env=env)
        assert c.returncode == 0, c.stderr
        lines = python.stdout.splitlines()
        assert sorted(map(skeleton, lines)) == sorted(map(skeleton, c.stdout.splitlines()))
        if form == "csv":
            assert lines[0] == ",".join(WATCH_COLUMNS)
            times = [(row[5], utc_ms(row[4])) for row in csv.reader(lines[1:])]
        elif form == "json":
            rows = [json.loads(line) for line in lines]
            times = [(row["serial"], utc_ms(row["time"])) for row in rows]
            assert {row["name"] for row in rows} == {"SIM00001", "Bench, B=2"}
        else:
            assert all(line.startswith("optical_power,serial=SIM0000") for line in lines)
            assert "name=Bench\\,\\ B\\=2 " in python.stdout
            times = [(line.split(",")[1], int(line.rsplit(" ", 1)[1]) // 1000000)
                     for line in lines]
        for serial in {serial for serial, _ in times}:
            mine = [ms for s, ms in times if s == serial]
            assert len(mine) == 3 and mine == sorted(set(mine)), times
            assert abs(mine[0] - time.time() * 1000) < 60000


# ---- watch: no made-up readings, the clock kept ----------------------------------------------


def rows_of(text):
    rows = list(csv.reader(text.splitlines()))
    assert rows[0] == WATCH_COLUMNS
    return [[float(field) for field in row[:4]] for row in rows[1:]]


@pytest.mark.parametrize("timing", ["documented", "fast"])
def test_watch_rides_out_a_pull_without_a_made_up_row(timing):
    """The meter is pulled during a watch and plugged in again two seconds later: no row for
    the samples it did not give (never the new record's zeros), stderr says when it went away
    and came back, and each row keeps to its own sample time (none late in a burst)."""
    interval = 0.5
    with SimProgram("meters=1") as sim:
        watch = subprocess.Popen(
            [sys.executable, "-m", "tavrin", "-m", "0", "watch", "--interval", "0.5",
             "--duration", "9"],
            env=dict(os.environ, PYTHONPATH=str(PACKAGE_DIR), TAVRIN_TIMING=timing,
                     **sim.env),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(3)
        sim.command("pull 1")
        time.sleep(2)
        sim.command("plug 1")
        out, err = watch.communicate(timeout=60)
    assert watch.returncode == 0, err
    rows = rows_of(out)
    slots = []
    for seconds, power, irradiance, temperature in rows:
        assert power == pytest.approx(0.85, abs=0.05)
        assert irradiance == pytest.approx(0.85, abs=0.05)
        assert temperature == pytest.approx(24, abs=2)
        slot = math.floor(seconds / interval)
        assert seconds - slot * interval <= 0.3, out
        assert not slots or slot > slots[-1], f"two rows for one sample time:\n{out}"
        slots.append(slot)
    assert len(slots) < slots[-1] - slots[0] + 1, f"no gap:\n{out}"
    assert slots[-1] >= 12, out
    said = err.splitlines()
    assert len(said) == 2, err
    assert said[0].startswith("tavrin: watch: meter SIM00001 went away at ")
    assert said[0].endswith(" s (unplugged); waiting for it to come back")
    assert said[1].startswith("tavrin: watch: meter SIM00001 came back at ")


def test_ctrl_c_ends_watch_after_a_whole_row_with_status_0():
    watch = subprocess.Popen(
        [sys.executable, "-m", "tavrin", "watch", "--interval", "0.1"],
        env=dict(os.environ, PYTHONPATH=str(PACKAGE_DIR), TAVRIN_SIM="pace=off"),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for _ in range(3):  # the header and two rows
        assert watch.stdout.readline()
    watch.send_signal(signal.SIGINT)
    out, err = watch.communicate(timeout=30)
    assert watch.returncode == 0, err
    assert all(len(row.split(",")) == 8 for row in out.splitlines())


# ---- a meter held by another program ------------------------------------------------------------

HELD_METER = """
import tavrin
with tavrin.Meters() as meters:
    try:
        meters[1].power()
    except tavrin.MeterInUse as error:
        print(error)
"""


def holds(pid, port):
    try:
        return any(os.readlink(f"/proc/{pid}/fd/{fd}") == port for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


def test_a_meter_held_by_another_program_is_said_so(tmp_path):
    with SimProgram("meters=2") as sim:
        env = dict(sim.env, XDG_CONFIG_HOME=str(tmp_path))
        port = os.path.realpath(os.path.join(sim.env["TAVRIN_DEV_ROOT"], "ttyUSB1"))
        watch = subprocess.Popen([str(TOOL), "-m", "0", "watch", "--interval", "0.5"],
                                 env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 20
            while not holds(watch.pid, port) and time.monotonic() < deadline:
                time.sleep(0.05)
            assert holds(watch.pid, port)
            holder = f"tavrin ({watch.pid})"
            listing = tavrin("list", sim=None, env=env)
            assert listing.returncode == 0, listing.stderr
            assert listing.stdout.splitlines()[1:] == [
                f"0,SIM00001,SIM00001,LED Photavo Radiometer,in use by {holder}",
                f"1,SIM00002,SIM00002,LED Photavo Radiometer,in use by {holder}"]
            info = tavrin("-m", "1", "info", sim=None, env=env)
            assert (info.returncode, info.stderr) == (
                1, f"tavrin: meter SIM00002 is in use by {holder}; its port serves one program "
                   "at a time\n")
            api = run_python(["-c", HELD_METER], env=env)
            assert api.stdout == (f"output power: meter SIM00002 (slot 1) is in use by {holder}; "
                                  "its port serves one program at a time\n"), api.stderr
        finally:
            watch.terminate()
            watch.wait(timeout=30)


# ---- plot without matplotlib ----------------------------------------------------------------

WITHOUT_MATPLOTLIB = """
import sys
sys.modules["matplotlib"] = None  # as if it were not installed
from tavrin._cli import main
sys.exit(main(["plot", sys.argv[1]]))
"""


def test_plot_without_matplotlib_names_the_package_to_install(tmp_path):
    run = run_python(["-c", WITHOUT_MATPLOTLIB, str(tmp_path / "log.png")], sim="pace=off")
    assert (run.returncode, run.stderr) == (
        1, "tavrin: plot needs matplotlib, which this Python does not have: install "
           "python3-matplotlib (Debian) or the package's extra, pip install 'tavrin[plot]'\n")
