"""Calibration and service data of a meter: serial numbers, due dates, calibration and gain
tables, gain control, coefficients, the service password and the software version.

Values go in as keyword arguments, so that no two numbers of a call can swap places unnoticed.
The library refuses values that do not fit the digits of their command (two-digit values above
99, serial numbers above 9999, wavelengths of 1000 nm and more, gain indexes above 9) without
sending anything; such a call raises Refused.
"""

import ctypes

from . import lib
from ._link import MeterLink, describe


class ServiceCalls(MeterLink):
    def _set(self, export, timeout, request, *arguments, **values):
        """A synchronous set: the meter's acknowledgement, or an exception."""
        self._exchange(
            describe(request, **values),
            lambda: export(self.index, *arguments),
            self._wait(timeout),
        )

    def _query(self, export, c_type, timeout, request, *arguments, **values):
        """A synchronous query: the value the meter answered."""
        value = c_type()
        self._exchange(
            describe(request, **values),
            lambda: export(self.index, *arguments, value),
            self._wait(timeout),
        )
        return value.value

    def _polled(self, export, c_types, timeout, request):
        """A queued query: the meter's answer to a query sent now."""
        values = [c_type() for c_type in c_types]
        self._fresh(request, [lambda: export(self.index, *values)], self._wait(timeout))
        return tuple(value.value for value in values)

    # ---- identity and serial numbers -----------------------------------------------------

    def identity(self, timeout=None):
        """The meter's identity text ("QX7300 Meter v1.25")."""
        buffer = ctypes.create_string_buffer(32)
        self._fresh(
            "identity",
            [lambda: lib.RequestIdentity(self.index, buffer, len(buffer))],
            self._wait(timeout),
        )
        return buffer.value.decode("latin-1")

    def software_version(self, timeout=None):
        """The meter's software version × 100 (125 for version 1.25), from its identity."""
        (version,) = self._polled(lib.GetSoftwareVersion, [ctypes.c_int32], timeout,
                                  "software version")
        return version

    def serial_number(self, timeout=None):
        """The meter's own serial number (not its adapter's)."""
        return self._query(lib.RequestSN, ctypes.c_uint16, timeout, "serial number")

    def set_serial_number(self, *, serial_number, timeout=None):
        """0 to 9999."""
        self._set(lib.SetSerialNumber, timeout, "set the serial number", serial_number,
                  serial_number=serial_number)

    def head_serial_number(self, timeout=None):
        return self._query(lib.GetHeadSerialNumber, ctypes.c_uint16, timeout, "head serial number")

    def set_head_serial_number(self, *, serial_number, timeout=None):
        self._set(lib.SetHeadSerialNumber, timeout, "set the head serial number", serial_number,
                  serial_number=serial_number)

    # ---- due dates: three numbers of 0 to 99, in the order the meter writes them ---------

    def cal_due_date(self, timeout=None):
        """(first, second, third), as the meter writes them (month, day, year on the meter)."""
        return self._polled(lib.RequestCalDueDate, [ctypes.c_uint8] * 3, timeout,
                            "calibration due date")

    def set_cal_due_date(self, *, first, second, third, timeout=None):
        self._set(lib.SetCalDueDate, timeout, "set the calibration due date", first, second,
                  third, first=first, second=second, third=third)

    def opr_cal_due_date(self, timeout=None):
        return self._polled(lib.RequestOPRCalDueDate, [ctypes.c_uint8] * 3, timeout,
                            "OPR calibration due date")

    def set_opr_cal_due_date(self, *, first, second, third, timeout=None):
        self._set(lib.SetOPRCalDueDate, timeout, "set the OPR calibration due date", first,
                  second, third, first=first, second=second, third=third)

    # ---- calibration and gain tables -----------------------------------------------------

    def wavelength_calibration(self, *, wavelength, timeout=None):
        """The calibration factor of the 10 nm step that holds `wavelength` [nm]."""
        return self._query(lib.GetWavelengthCalData, ctypes.c_float, timeout,
                           "wavelength calibration", wavelength, wavelength=wavelength)

    def set_wavelength_calibration(self, *, wavelength, value, timeout=None):
        self._set(lib.SetWavelengthCalData, timeout, "set the wavelength calibration",
                  wavelength, value, wavelength=wavelength, value=value)

    def gain_table(self, *, first, second, timeout=None):
        """The hardware gain of entry (first, second), each index 0 to 9."""
        return self._query(lib.GetHWGainData, ctypes.c_float, timeout, "gain table", first,
                           second, first=first, second=second)

    def set_gain_table(self, *, first, second, value, timeout=None):
        self._set(lib.SetHWGainData, timeout, "set the gain table", first, second, value,
                  first=first, second=second, value=value)

    # ---- gain control, calibration mode, amplifier gain ----------------------------------

    def gain_control_state(self, timeout=None):
        """1 automatic gain, 0 fixed at the gain control level."""
        return self._query(lib.GetGainControlState, ctypes.c_uint8, timeout, "gain control state")

    def set_gain_control_state(self, *, state, timeout=None):
        self._set(lib.SetGainControlState, timeout, "set the gain control state", state,
                  state=state)

    def gain_control_level(self, timeout=None):
        return self._query(lib.GetGainControlLevel, ctypes.c_uint8, timeout, "gain control level")

    def set_gain_control_level(self, *, level, timeout=None):
        self._set(lib.SetGainControlLevel, timeout, "set the gain control level", level,
                  level=level)

    def calibration_mode(self, timeout=None):
        """0 measuring; other values select calibration steps."""
        return self._query(lib.GetCalibrationMode, ctypes.c_uint8, timeout, "calibration mode")

    def set_calibration_mode(self, *, mode, timeout=None):
        self._set(lib.SetCalibrationMode, timeout, "set the calibration mode", mode, mode=mode)

    def pga(self, timeout=None):
        """The amplifier gain step."""
        return self._query(lib.RequestPGA, ctypes.c_uint8, timeout, "amplifier gain")

    def set_pga(self, *, gain, timeout=None):
        self._set(lib.SetPGA, timeout, "set the amplifier gain", gain, gain=gain)

    # ---- coefficients and defaults -------------------------------------------------------

    def offset_slope(self, timeout=None):
        """(offset, slope) of the meter's transfer function."""
        values = [ctypes.c_float() for _ in range(4)]
        self._exchange(
            "offset and slope",
            lambda: lib.GetOffsetSlope(self.index, *values),
            self._wait(timeout),
        )
        return values[0].value, values[1].value  # the library fills only these two

    def set_tmo(self, *, value, timeout=None):
        """Temperature sensor offset [°C] (TMO)."""
        self._set(lib.SetTMOData, timeout, "set TMO", value, value=value)

    def set_tms(self, *, value, timeout=None):
        """Temperature sensor slope (TMS)."""
        self._set(lib.SetTMSData, timeout, "set TMS", value, value=value)

    def set_tpo(self, *, value, timeout=None):
        """Power correction offset [W] (TPO)."""
        self._set(lib.SetTPOData, timeout, "set TPO", value, value=value)

    def set_tps(self, *, value, timeout=None):
        """Power correction per °C away from 25 °C (TPS)."""
        self._set(lib.SetTPSData, timeout, "set TPS", value, value=value)

    def set_defaults(self, timeout=None):
        """Restores the meter's default settings."""
        self._set(lib.SetDefaults, timeout, "restore the defaults")

    def send_password(self, *, password, timeout=None):
        """Unlocks the meter's service commands: exactly 11 printable ASCII characters. The
        password appears in no message."""
        try:
            data = password.encode("ascii") if isinstance(password, str) else bytes(password)
        except UnicodeEncodeError:
            raise ValueError("the service password is ASCII text") from None
        self._set(lib.SendPWD, timeout, "send the service password", data)
