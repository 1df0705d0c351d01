"""The data log: read reading for reading against what the simulator holds, and the meanings of a
stored reading's fields."""

import datetime
import itertools

import pytest

from sim_log import date_code, expected_log
from tavrin import Reading


def as_tuple(reading):
    return (reading.number, reading.wavelength, reading.date_code, reading.power,
            reading.irradiance, reading.channel)


def test_the_100_reading_log_is_what_the_simulator_holds(meters, switched_on):
    log = meters[0].datalog()
    assert len(log) == 100
    readings = [as_tuple(reading) for reading in log]
    days = {date_code(day): day for day in switched_on}
    assert readings[0][2] in days
    assert readings == expected_log(seed=1, count=100, logged_on=days[readings[0][2]])


def test_each_walk_starts_at_the_first_reading(meters):
    log = meters[1].datalog()
    first_walk = list(itertools.islice(log, 3))
    second_walk = list(itertools.islice(log, 1))
    assert [reading.number for reading in first_walk] == [1, 2, 3]
    assert second_walk == first_walk[:1]
    assert len(log) == 100


@pytest.mark.parametrize(
    "code, date, text",
    [
        (26 * 512 + 12 * 32 + 15, datetime.date(2026, 12, 15), "2026-12-15"),
        (0 * 512 + 1 * 32 + 1, datetime.date(2000, 1, 1), "2000-01-01"),
        (27 * 512 + 2 * 32 + 30, None, "2027-02-30"),  # month and day fit, the date does not
        (27 * 512 + 13 * 32 + 1, None, "0x37A1"),
        (27 * 512 + 1 * 32 + 0, None, "0x3620"),
    ],
)
def test_the_date_code_reads_as_the_tavrin_log_command_writes_it(code, date, text):
    reading = Reading(1, 405, code, 0.85, 0.85, 1)
    assert reading.date == date
    assert reading.date_text == text

