"""What can go wrong, as exceptions. Every 0 result of the library that the package turns away
becomes one of these, naming what was asked and of which meter."""


class TavrinError(Exception):
    """Base of every error of this package."""


class LibraryNotFound(TavrinError, OSError):
    """The TavrinComm library is in none of the places looked at (listed in the message)."""


class MeterError(TavrinError):
    """A request that a meter did not carry out.

    `meter` names the meter (adapter serial number and slot), `request` what was asked."""

    def __init__(self, meter, request, detail):
        super().__init__(f"{request}: meter {meter} {detail}")
        self.meter = meter
        self.request = request
        self.detail = detail  # what the meter did: "did not answer within 3 s", ...


class MeterNotActive(MeterError):
    """The meter's slot holds no active meter: unplugged, switched off, or never there."""

    def __init__(self, meter, request):
        super().__init__(meter, request, "is not active (unplugged or switched off?)")


class NoReply(MeterError):
    """The meter did not answer in time, or its command queue stayed full."""

    def __init__(self, meter, request, seconds):
        super().__init__(meter, request, f"did not answer within {seconds:g} s")
        self.seconds = seconds


class MeterInUse(MeterError):
    """Another program holds the meter's port (`holders`: "tavrin (4711)"), which serves one
    program at a time, so the meter cannot answer this one."""

    def __init__(self, meter, request, holders):
        super().__init__(
            meter, request, f"is in use by {holders}; its port serves one program at a time"
        )
        self.holders = holders


class Refused(MeterError):
    """The library or the meter turned the request down (a value it cannot take, or a setting
    the meter did not keep)."""

    def __init__(self, meter, request, detail="refused it"):
        super().__init__(meter, request, detail)
