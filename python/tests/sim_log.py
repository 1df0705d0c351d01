"""What a simulated meter holds in its data log, worked out the way sim/ fills it.

When the emulated meter is switched on it logs its present reading `log=N` times
(sim/MeterEmulator.cpp, LogCurrentReading in sim/DataLogCommands.cpp): reading k has number k,
the working wavelength (405 nm from the factory), today's date packed as
year·512 + month·32 + day, the output power with its own draw of noise (MeterCore::OutputPower
in sim/MeterCore.cpp), that power over the 1 cm² open aperture as irradiance, and input
channel 1. The noise is splitmix64 (sim/LightModel.cpp) seeded with `seed` (1 for the first
meter, counting up). Factory settings make every correction exact: offset 0, slope 1,
calibration factor 1, no temperature term.
"""

import math
import struct

_MASK = (1 << 64) - 1

# sim/LightModel.h: the 405 nm LED in front of the head.
PEAK_NM, WIDTH_NM, PEAK_POWER_W, STRAY_POWER_W = 405.0, 12.0, 0.85, 2e-4
NOISE_FRACTION = 0.002  # sim/MeterCore.cpp
WAVELENGTH_NM = 405
CHANNEL = 1


def noise(seed):
    """The emulator's noise: values evenly spread over [-1, 1)."""
    state = seed
    while True:
        state = (state + 0x9E3779B97F4A7C15) & _MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
        z ^= z >> 31
        yield (z >> 11) / float(1 << 52) - 1.0


def single(value):
    """The value rounded to single precision, as the emulator stores it."""
    return struct.unpack("f", struct.pack("f", value))[0]


def date_code(day):
    return (day.year % 100) * 512 + day.month * 32 + day.day


def expected_log(seed, count, logged_on):
    """(number, wavelength, date code, power, irradiance, channel) of each stored reading."""
    distance = (WAVELENGTH_NM - PEAK_NM) / WIDTH_NM
    raw_power = PEAK_POWER_W * math.exp(-0.5 * distance * distance) + STRAY_POWER_W
    draws = noise(seed)
    readings = []
    for number in range(1, count + 1):
        power = single(raw_power * (1.0 + NOISE_FRACTION * next(draws)))
        readings.append((number, WAVELENGTH_NM, date_code(logged_on), power, power, CHANNEL))
    return readings
