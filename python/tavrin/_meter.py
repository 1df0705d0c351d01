"""One meter: its identity and name, its measurements, its LED wavelength options and data log."""

import ctypes
from dataclasses import dataclass

from . import lib
from ._datalog import DataLog
from ._information import Information
from ._link import describe
from ._service import ServiceCalls
from .errors import Refused

OPTION_COUNT = 5
# The meter works from 320 to 750 nm; an LED wavelength option of 0 marks the option unused.
LOWEST_WAVELENGTH_NM = 320
HIGHEST_WAVELENGTH_NM = 750
NAME_BYTES = 63  # the longest name the library stores
TEXT_BYTES = 256  # room for any text the library hands out
# The unit status bits the meter reports, in GetUnitStatus's order (bits 0, 1, 2, 3, 8, 9).
UNIT_STATUS_BITS = ("head present", "battery low", "over range", "data log full", "bit 8",
                    "bit 9")
# The library asks for the unit status on its own, on the 11th cycle that polls a new meter and
# every 10th after: this many cycles queue one.
STATUS_CYCLES = 12


def _is_whole_number(value):
    return isinstance(value, int) and not isinstance(value, bool)


def _in_range(value):
    return _is_whole_number(value) and LOWEST_WAVELENGTH_NM <= value <= HIGHEST_WAVELENGTH_NM


def check_wavelength(value):
    if not _in_range(value):
        raise ValueError(
            f"wavelength {value!r} is outside the meter's range of "
            f"{LOWEST_WAVELENGTH_NM} to {HIGHEST_WAVELENGTH_NM} nm"
        )


def check_options(values):
    values = tuple(values)
    if len(values) != OPTION_COUNT:
        raise ValueError(f"the meter has {OPTION_COUNT} wavelength options, not {len(values)}")
    for number, value in enumerate(values, start=1):
        unused = _is_whole_number(value) and value == 0
        if not (unused or _in_range(value)):
            raise ValueError(
                f"wavelength option {number}: {value!r} is neither 0 (unused) nor "
                f"{LOWEST_WAVELENGTH_NM} to {HIGHEST_WAVELENGTH_NM} nm"
            )
    return values


def _text(getter, index):
    """A text of the library (every one fits TEXT_BYTES), its bytes read as Latin-1."""
    buffer = ctypes.create_string_buffer(TEXT_BYTES)
    getter(index, buffer, TEXT_BYTES)
    return buffer.value.decode("latin-1")


@dataclass(frozen=True)
class Measurement:
    """One round of readings, asked for together."""

    power: float  # output power [W]
    irradiance: float  # [W/cm²]
    temperature: float  # head temperature [°C]


class Meter(ServiceCalls):
    """A meter found by Meters(): ``index`` (its slot in the library's table) and ``serial`` (its
    adapter's serial number) stay fixed; everything else is asked of the library or the meter.

    Methods that ask the meter wait for its answer to a query sent now, at most `timeout`
    seconds (the Meters' timeout unless given). A request the library or the meter does not
    carry out raises MeterNotActive, NoReply or Refused, naming the request and the meter.
    Texts are Latin-1: every byte of a name reads back as the character of the same value.
    """

    # ---- identity ------------------------------------------------------------------------

    @property
    def name(self):
        """The user's name for the meter, kept per user under the adapter's serial number; the
        serial number until one is set. Assign a str of Latin-1 characters (or bytes), at most
        63 of them; "" clears the name."""
        self._require_active("read the name")
        return _text(lib.GetDeviceName, self.index)

    @name.setter
    def name(self, value):
        data = value if isinstance(value, bytes) else str(value).encode("latin-1")
        request = describe("set the name", name=value)
        if len(data) > NAME_BYTES or b"\0" in data:
            raise ValueError(f"{request}: a name is at most {NAME_BYTES} bytes, without NUL")
        if lib.SetDeviceName(self.index, data, len(data)) != 1:
            self._require_active(request)
        kept = self.name
        if kept != (data.decode("latin-1") or self.serial):
            raise Refused(
                self._label, request, f"kept the name {kept!r} (the settings could not be written)"
            )

    @property
    def description(self):
        """The adapter's description."""
        self._require_active("read the description")
        return _text(lib.GetDeviceDescription, self.index)

    @property
    def information(self):
        """The adapter as the library knows it (an Information)."""
        block = lib.DeviceInformation()
        if lib.GetInformation(self.index, block) != 1:
            self._require_active("read the adapter information")
        return Information.from_block(block)

    # ---- measurements --------------------------------------------------------------------

    def _ask(self, request, export, c_type, timeout):
        value = c_type()
        self._fresh(request, [lambda: export(self.index, value)], self._wait(timeout))
        return value.value

    def power(self, timeout=None):
        """Output power [W]."""
        return self._ask("output power", lib.GetOutputPower, ctypes.c_float, timeout)

    def irradiance(self, timeout=None):
        """Irradiance [W/cm²]: output power over the light guide's area."""
        return self._ask("irradiance", lib.RequestIrradiance, ctypes.c_float, timeout)

    def temperature(self, timeout=None):
        """Head temperature [°C]."""
        return self._ask("temperature", lib.RequestTemperature, ctypes.c_float, timeout)

    def reference(self, timeout=None):
        """Reference for relative readings [W]."""
        return self._ask("reference", lib.RequestReference, ctypes.c_float, timeout)

    def set_point(self, timeout=None):
        """Irradiance set point [W/cm²]."""
        return self._ask("set point", lib.RequestSetPoint, ctypes.c_float, timeout)

    def ad_counts(self, timeout=None):
        """Raw A/D converter counts at the present amplifier gain."""
        return self._ask("A/D counts", lib.RequestAD, ctypes.c_int32, timeout)

    def input_channel(self, timeout=None):
        """The detector input in use."""
        return self._ask("input channel", lib.RequestInputChannel, ctypes.c_uint8, timeout)

    def measure(self, timeout=None):
        """Power, irradiance and temperature, asked for together (one wait instead of three)."""
        power, irradiance, temperature = ctypes.c_float(), ctypes.c_float(), ctypes.c_float()
        calls = [
            lambda: lib.GetOutputPower(self.index, power),
            lambda: lib.RequestIrradiance(self.index, irradiance),
            lambda: lib.RequestTemperature(self.index, temperature),
        ]
        self._fresh("measurement", calls, self._wait(timeout))
        return Measurement(power.value, irradiance.value, temperature.value)

    def unit_status(self, timeout=None):
        """The unit status bits, by name (UNIT_STATUS_BITS): {"head present": True, ...}. The
        library asks for them every 10th polling cycle; this waits for an answer to such a
        request made now."""
        bits = [ctypes.c_int32() for _ in UNIT_STATUS_BITS]

        def status():
            lib.GetUnitStatus(self.index, *bits)
            return 1

        self._fresh("unit status", [status], self._wait(timeout), cycles_first=STATUS_CYCLES)
        return {name: bit.value != 0 for name, bit in zip(UNIT_STATUS_BITS, bits)}

    # ---- LED wavelength options and working wavelength -----------------------------------

    def _read_options(self, request, wait):
        values = [ctypes.c_uint16() for _ in range(OPTION_COUNT)]
        self._fresh_flagged(request, lambda: lib.GetFiveFreqSetPoints(self.index, *values), wait)
        return tuple(value.value for value in values)

    @property
    def wavelength_options(self):
        """The five LED wavelength options [nm], as the meter holds them; 0 marks an unused
        option. Assign five values, each 0 or 320 to 750 (else ValueError, and nothing is
        sent); the meter must then report them back (else Refused)."""
        return self._read_options("read the wavelength options", self._wait(None))

    @wavelength_options.setter
    def wavelength_options(self, values):
        values = check_options(values)
        request = describe("set the wavelength options", options=values)
        wait = self._wait(None)
        for slot, value in enumerate(values):
            self._queued(request, lambda: lib.SetFiveFreqSetPoints(self.index, slot, value), wait)
        self._settle(request, wait)
        # The library sends a refused write again; what counts is what the meter reports.
        kept = self._read_options(request, wait)
        if kept != values:
            raise Refused(self._label, request, f"kept the options {kept}")

    def set_wavelength_option(self, number, value):
        """Sets LED wavelength option `number` (1 to 5) to `value` (0 or 320 to 750 nm, else
        ValueError, and nothing is sent); the meter must then report it back (else Refused)."""
        if not (_is_whole_number(number) and 1 <= number <= OPTION_COUNT):
            raise ValueError(f"option number {number!r} is not 1 to {OPTION_COUNT}")
        check_options(tuple(value if k == number else 0 for k in range(1, OPTION_COUNT + 1)))
        request = describe("set a wavelength option", number=number, nm=value)
        wait = self._wait(None)
        self._queued(request, lambda: lib.SetFiveFreqSetPoints(self.index, number - 1, value), wait)
        self._settle(request, wait)
        # The library sends a refused write again; what counts is what the meter reports.
        kept = self._read_options(request, wait)[number - 1]
        if kept != value:
            raise Refused(self._label, request, f"kept option {number} at {kept} nm")

    def _read_wavelength(self, request, wait):
        value = ctypes.c_uint16()
        self._fresh_flagged(request, lambda: lib.GetWaveLength(self.index, value), wait)
        return value.value

    @property
    def wavelength(self):
        """The working wavelength the meter measures at [nm]. Assign 320 to 750 (else
        ValueError); the meter must then report it back (else Refused)."""
        return self._read_wavelength("read the working wavelength", self._wait(None))

    @wavelength.setter
    def wavelength(self, value):
        check_wavelength(value)
        request = describe("set the working wavelength", nm=value)
        wait = self._wait(None)
        self._queued(request, lambda: lib.SetWaveLength(self.index, value), wait)
        kept = self._read_wavelength(request, wait)
        if kept != value:
            raise Refused(self._label, request, f"kept its wavelength at {kept} nm")

    # ---- data log ------------------------------------------------------------------------

    def datalog(self, timeout=None):
        """The stored readings: ``len()`` of it counts them, iterating yields each Reading
        from the first. `timeout` applies to each exchange with the meter."""
        return DataLog(self, timeout)

