"""python3 -m tavrin, run as a user runs it: a process of its own on simulated meters."""

import csv
import datetime
import struct

from sim_log import date_code, expected_log, single
from support import run_python

TWO_METERS = "meters=2;pace=off"


def tavrin(*arguments, sim=TWO_METERS):
    return run_python(["-m", "tavrin", *arguments], sim=sim)


def png_size(path):
    with open(path, "rb") as png:
        header = png.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", header[16:24])


def test_list_shows_every_meter():
    run = tavrin("list")
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "SLOT  SERIAL    NAME      DESCRIPTION",
        "0     SIM00001  SIM00001  LED Photavo Radiometer",
        "1     SIM00002  SIM00002  LED Photavo Radiometer",
    ]


def test_watch_prints_csv_samples():
    run = tavrin("-m", "SIM00002", "watch", "--count", "2", "--interval", "0.1")
    assert run.returncode == 0, run.stderr
    rows = list(csv.reader(run.stdout.splitlines()))
    assert rows[0] == ["time_s", "power_W", "irradiance_W_per_cm2", "temperature_C"]
    assert len(rows) == 3
    for _, power, irradiance, temperature in rows[1:]:
        assert abs(float(power) - 0.8502) < 0.01
        assert abs(float(irradiance) - 0.8502) < 0.01
        assert 22 < float(temperature) < 26


def test_log_writes_the_log_as_csv(tmp_path):
    before = datetime.datetime.now(datetime.timezone.utc).date()
    run = tavrin("log", "--csv", str(tmp_path / "log.csv"), sim="meters=1;log=5;seed=7;pace=off")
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
        1, "tavrin: no meter found (is it plugged in and switched on?)\n")
    usage = tavrin("blink")
    assert usage.returncode == 2
