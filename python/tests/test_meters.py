"""Meters() and Meter on the session's two simulated meters: discovery, names, wavelength
options, measurements, service calls and the errors that a 0 result becomes."""

import pytest

import tavrin
from tavrin import lib

FACTORY_OPTIONS = (365, 385, 405, 450, 470)


def test_finds_both_simulated_meters(meters):
    assert len(meters) == 2
    assert [(m.index, m.serial) for m in meters] == [(0, "SIM00001"), (1, "SIM00002")]
    second = meters["SIM00002"]
    assert second.index == 1
    assert second.description == "LED Photavo Radiometer"
    information = second.information
    assert (information.serial_number, information.manufacturer) == ("SIM00002", "Norvane")
    assert information.description == "LED Photavo Radiometer"
    with pytest.raises(KeyError, match="SIM00009"):
        meters["SIM00009"]


EVERY_BYTE_BUT_NUL = bytes(range(1, 256))
NAMES = [
    pytest.param("Bench B", id="ascii"),
    pytest.param("Prüfstand [1]; µW = ÷", id="settings-file-syntax"),
    pytest.param("\xff" * 63, id="63-bytes"),
] + [  # every byte but NUL, 63 at a time
    pytest.param(chunk.decode("latin-1"), id=f"bytes-{chunk[0]:02x}-up")
    for chunk in (EVERY_BYTE_BUT_NUL[start:start + 63] for start in range(0, 255, 63))
]


@pytest.mark.parametrize("name", NAMES)
def test_names_round_trip_every_8_bit_byte(meters, name):
    meter = meters[1]
    meter.name = name
    try:
        assert meter.name == name
        assert meters[name] is meter
    finally:
        meter.name = ""
    assert meter.name == "SIM00002"  # no name: its serial number


@pytest.mark.parametrize(
    "name",
    ["x" * 64, "before\0after", "Ω meter"],
    ids=["64-bytes", "nul", "not-latin-1"],
)
def test_names_the_library_cannot_keep_are_refused_before_sending(meters, name):
    with pytest.raises(ValueError):
        meters[1].name = name
    assert meters[1].name == "SIM00002"


def test_wavelength_options_round_trip(meters):
    meter = meters[0]
    assert meter.wavelength_options == FACTORY_OPTIONS
    meter.wavelength_options = (320, 0, 555, 750, 400)
    try:
        assert meter.wavelength_options == (320, 0, 555, 750, 400)
    finally:
        meter.wavelength_options = FACTORY_OPTIONS
    assert meter.wavelength_options == FACTORY_OPTIONS


@pytest.mark.parametrize(
    "options",
    [
        (319, 385, 405, 450, 470),
        (365, 751, 405, 450, 470),
        (365, 385, -1, 450, 470),
        (365, 385, 405, 65856, 470),  # 320 in its low 16 bits
        (365, 385, 405, 450, 470.0),
        (True, 385, 405, 450, 470),
        ("365", 385, 405, 450, 470),
        (365, 385, 405, 450),
        (365, 385, 405, 450, 470, 0),
    ],
    ids=lambda options: repr(options).replace(" ", ""),
)
def test_wavelength_options_outside_0_or_320_to_750_are_refused(meters, options):
    meter = meters[0]
    with pytest.raises(ValueError):
        meter.wavelength_options = options
    assert meter.wavelength_options == FACTORY_OPTIONS


def test_working_wavelength_round_trip_and_range(meters):
    meter = meters[1]
    meter.wavelength = 365
    try:
        assert meter.wavelength == 365
        with pytest.raises(ValueError, match="320 to 750"):
            meter.wavelength = 751
    finally:
        meter.wavelength = 405
    assert meter.wavelength == 405


def test_measurements_are_fresh_readings_of_the_simulated_led(meters):
    meter = meters[0]
    assert meter.power() == pytest.approx(0.8502, rel=0.01)
    assert meter.irradiance() == pytest.approx(0.8502, rel=0.01)  # over 1 cm²
    assert 22 < meter.temperature() < 26
    sample = meter.measure()
    assert sample.power == pytest.approx(0.8502, rel=0.01)
    assert 22 < sample.temperature < 26


def test_service_calls_take_keyword_arguments(meters):
    meter = meters[1]
    assert meter.opr_cal_due_date() == (12, 31, 27)
    meter.set_opr_cal_due_date(first=1, second=15, third=28)
    try:
        assert meter.opr_cal_due_date() == (1, 15, 28)
    finally:
        meter.set_opr_cal_due_date(first=12, second=31, third=27)
    meter.set_wavelength_calibration(wavelength=405, value=1.25)
    try:
        assert meter.wavelength_calibration(wavelength=409) == 1.25  # the same 10 nm step
    finally:
        meter.set_wavelength_calibration(wavelength=405, value=1.0)
    assert (meter.serial_number(), meter.head_serial_number()) == (43, 1001)
    assert meter.identity() == "QX7300 Meter v1.25"
    assert meter.software_version() == 125
    with pytest.raises(TypeError):
        meter.set_cal_due_date(6, 30, 27)


def test_a_value_the_library_refuses_raises_refused_naming_it(meters):
    with pytest.raises(tavrin.Refused) as raised:
        meters[1].set_cal_due_date(first=6, second=30, third=127)
    assert str(raised.value) == (
        "set the calibration due date (first=6, second=30, third=127): "
        "meter SIM00002 (slot 1) refused it"
    )


def test_the_service_password_appears_in_no_message(meters):
    meters[1].send_password(password="NORVANE7300")
    with pytest.raises(tavrin.Refused) as raised:
        meters[1].send_password(password="NORVANE730")
    assert "NORVANE" not in str(raised.value)


def test_an_empty_slot_raises_meter_not_active(meters):
    ghost = tavrin.Meter(meters, 7, "SIM00009")
    with pytest.raises(tavrin.MeterNotActive) as raised:
        ghost.power()
    assert str(raised.value) == (
        "output power: meter SIM00009 (slot 7) is not active (unplugged or switched off?)"
    )
    with pytest.raises(tavrin.MeterNotActive, match="read the name"):
        ghost.name


def test_a_sleeping_meter_raises_no_reply_and_answers_once_woken(meters):
    meter = meters[1]
    assert lib.PutRadiometerToSleep(meter.index) == 1
    try:
        with pytest.raises(tavrin.NoReply) as raised:
            meter.power(timeout=0.5)
        assert str(raised.value) == (
            "output power: meter SIM00002 (slot 1) did not answer within 0.5 s")
    finally:
        lib.WakeRadiometer(meter.index)
    assert meter.power(timeout=10) == pytest.approx(0.8502, rel=0.01)

