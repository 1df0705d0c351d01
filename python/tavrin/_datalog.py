"""The meter's data log: its stored readings, read one at a time.

The meter walks its log with a cursor of its own: "Num?" counts the readings and puts the cursor
on the first one, "Dat?" sends the reading under it, "Next" moves it on. All three are
synchronous exchanges, so nothing else is sent to the meter in between, and one walk of a
meter's log must run at a time.
"""

import ctypes

from . import lib
from ._link import describe
from ._reading import Reading


class DataLog:
    """The stored readings of one meter: ``len(log)`` readings, iterated from the first.

    Counting the readings puts the meter's cursor on the first one; each iteration walks the log
    anew. A log that ends before its count, or a meter that stops answering, raises."""

    def __init__(self, meter, timeout):
        self._meter = meter
        self._timeout = timeout  # for each exchange with the meter
        self._count = self._count_readings()
        self._at_start = True

    def __len__(self):
        return self._count

    def _count_readings(self):
        count = ctypes.c_uint16()
        self._meter._exchange(
            "count the data log's readings",
            lambda: lib.RequestNumStoredReadings(self._meter.index, count),
            self._meter._wait(self._timeout),
        )
        return count.value

    def __iter__(self):
        if not self._at_start:
            self._count = self._count_readings()
        self._at_start = False
        return self._walk(self._count)

    def _walk(self, count):
        index = self._meter.index
        for position in range(1, count + 1):
            number, wavelength, date_code = ctypes.c_uint16(), ctypes.c_uint16(), ctypes.c_uint16()
            power, irradiance, channel = ctypes.c_float(), ctypes.c_float(), ctypes.c_uint8()
            self._meter._exchange(
                describe("read the data log", reading=position, of=count),
                lambda: lib.RequestStoredReading(
                    index, number, wavelength, power, irradiance, channel, date_code
                ),
                self._meter._wait(self._timeout),
            )
            yield Reading(
                number.value,
                wavelength.value,
                date_code.value,
                power.value,
                irradiance.value,
                channel.value,
            )
            self._meter._exchange(
                describe("move on in the data log", after=position, of=count),
                lambda: lib.RequestNextStoredReading(index),
                self._meter._wait(self._timeout),
            )
