"""How a Meter talks to its meter through the library, and how a 0 result becomes an exception.

The library has two kinds of export. A queued one hands out the value decoded from the meter's
previous reply and queues a fresh query, which a later polling cycle sends; its 0 means "not
queued" (meter not active, or its queue full). A synchronous one writes its command at once and
waits for the reply; its 0 means not active, another reply still awaited (nothing was sent),
no reply in time, or refused. The helpers here turn both into "ask, wait, answer or raise".
"""

import ctypes
import time

from . import lib
from .errors import MeterNotActive, NoReply, Refused

# A synchronous request that still fails after the meter has proved idle and answering this
# many times was refused; one more try covers a queued command sent in between by the
# polling cycle.
REFUSAL_TRIES = 2


def describe(request, **values):
    """ "set OPR calibration due date (first=12, second=31, third=27)" """
    if not values:
        return request
    return f"{request} ({', '.join(f'{key}={value!r}' for key, value in values.items())})"


class Wait:
    """How long a request may wait for the meter: `seconds` from when it began."""

    def __init__(self, seconds):
        self.seconds = seconds
        self._until = time.monotonic() + seconds

    def over(self):
        return time.monotonic() >= self._until


class MeterLink:
    """One meter's slot in the library's table, with the ways of asking it something."""

    def __init__(self, meters, index, serial):
        self._meters = meters
        self.index = index  # the slot in the library's table of meters
        self.serial = serial  # the adapter's serial number

    def __repr__(self):
        return f"<Meter {self.serial} in slot {self.index}>"

    @property
    def _label(self):
        return f"{self.serial} (slot {self.index})"

    def _wait(self, timeout):
        return Wait(self._meters.timeout if timeout is None else timeout)

    @property
    def active(self):
        """True while the slot holds an active meter (commands may be sent)."""
        return lib.DeviceActive(self.index) == 1

    def _require_active(self, request):
        if not self.active:
            raise MeterNotActive(self._label, request)

    def _queued(self, request, call, wait):
        """Runs a queued export. Its 0 means an inactive meter, or a full queue, which empties
        as the meter answers (or as the library gives up on a silent one)."""
        while call() != 1:
            self._require_active(request)
            if wait.over():
                raise NoReply(self._label, request, wait.seconds)
            self._meters.wait_cycles(1)

    def _settle(self, request, wait):
        """Waits until the meter has answered every command queued for it so far. Proof: a
        synchronous query goes through, which the library starts only when no reply is awaited;
        a polling cycle first writes what was queued since the last one."""
        self._meters.wait_cycles(1)
        number = ctypes.c_uint16()
        while lib.RequestSN(self.index, number) != 1:
            self._require_active(request)
            if wait.over():
                raise NoReply(self._label, request, wait.seconds)
            self._meters.wait_cycles(1)

    def _exchange(self, request, call, wait):
        """Runs a synchronous export until it succeeds. After a failure it waits until the meter
        is idle and answering, and tries again; failing then too, it was refused."""
        if call() == 1:
            return
        for _ in range(REFUSAL_TRIES):
            self._require_active(request)
            self._settle(request, wait)
            if call() == 1:
                return
        self._require_active(request)
        raise Refused(self._label, request)

    def _fresh(self, request, calls, wait):
        """Runs queued getters so that their outputs hold the meter's answer to a query sent
        now: the first round asks, the second (once the meter has answered) hands out. The
        second round's own queries are answered by later cycles."""
        for call in calls:
            self._queued(request, call, wait)
        self._settle(request, wait)
        for call in calls:
            call()

    def _fresh_flagged(self, request, call, wait):
        """Runs a getter whose result says whether its outputs came from a reply decoded since
        its previous call (the options, the wavelength, the contrast) until they did."""
        call()  # clears the flag and asks the meter
        while True:
            self._settle(request, wait)
            if call() == 1:
                return
            self._require_active(request)
            if wait.over():
                raise NoReply(self._label, request, wait.seconds)
