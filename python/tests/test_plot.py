"""The picture of a data log: a panel per quantity, a point per reading, labels with units."""

import datetime

import pytest

from tavrin import Reading, plot

DAY = 26 * 512 + 12 * 32 + 15  # 2026-12-15


def readings(count, date_code=DAY):
    return [
        Reading(number, 405, date_code + number // 5, 0.85 + 0.001 * number,
                0.27 + 0.001 * number, 1)
        for number in range(1, count + 1)
    ]


def test_one_panel_per_quantity_with_a_point_per_reading():
    log = readings(12)
    figure = plot.draw_log(log, plot.log_title("Bench A", "SIM00001", log))
    power, irradiance = figure.axes
    for panel, label, field in [(power, "Output power [W]", "power"),
                                (irradiance, "Irradiance [W/cm²]", "irradiance")]:
        (line,) = panel.get_lines()
        x, y = line.get_data()
        assert list(x) == list(range(1, 13))
        assert list(y) == [getattr(reading, field) for reading in log]
        assert panel.get_ylabel() == label
    assert irradiance.get_xlabel() == "Reading number"
    assert [text.get_text() for text in figure.texts] == [
        "Data log of Bench A (serial SIM00001): 12 readings at 405 nm"]
    assert tuple(figure.get_size_inches() * figure.dpi) == (1000, 600)


def test_plotted_by_the_day_each_reading_was_logged():
    figure = plot.draw_log(readings(12), "title", by="date")
    x, _ = figure.axes[0].get_lines()[0].get_data()
    assert x[0] == datetime.date(2026, 12, 15) and x[-1] == datetime.date(2026, 12, 17)
    assert figure.axes[1].get_xlabel() == "Date logged"
    with pytest.raises(ValueError, match="reading 1 has no calendar date"):
        plot.draw_log(readings(2, date_code=27 * 512 + 2 * 32 + 30), "title", by="date")


def test_a_meter_without_a_name_of_its_own_goes_by_its_serial_number():
    assert plot.log_title("SIM00001", "SIM00001", readings(3)) == (
        "Data log of meter SIM00001: 3 readings at 405 nm")
