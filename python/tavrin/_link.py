"""How a Meter talks to its meter through the library, and how a 0 result becomes an exception.

The library has two kinds of export. A queued one hands out the value decoded from the meter's
previous reply and queues a fresh query, which a later polling cycle sends; its 0 means "not
queued" (meter not active, or its queue full). A synchronous one writes its command at once and
waits for the reply; its 0 means not active, another reply still awaited (nothing was sent),
no reply in time, or refused. The helpers here turn both into "ask, wait, answer or raise".

What a queued export hands out is vouched for by the round rule (_round.py): a request gets the
meter's answer to a query sent now, never what the record held before (its default after the
meter was plugged in again, or an answer the library stopped waiting for).
"""

import ctypes
import time

from . import lib
from ._port import other_programs_on_port
from ._round import MOST_CYCLES_BETWEEN_ROUNDS, AnsweredRound
from .errors import MeterError, MeterInUse, MeterNotActive, NoReply, Refused

# A synchronous request that still fails after the meter has proved idle and answering this
# many times was refused; one more try covers a queued command sent in between by the
# polling cycle.
REFUSAL_TRIES = 2
# A request still without an answer after this long asks whether another program holds the
# meter's port (which no answer can get through), and so does one that runs out of time.
IN_USE_CHECK_S = 0.3
# How long the link state waits for the meter to answer a short query.
LINK_PROBE_S = 1.5


def describe(request, **values):
    """ "set OPR calibration due date (first=12, second=31, third=27)" """
    if not values:
        return request
    return f"{request} ({', '.join(f'{key}={value!r}' for key, value in values.items())})"


class Wait:
    """How long a request may wait for the meter: `seconds` from when it began."""

    def __init__(self, seconds):
        self.seconds = seconds
        self._start = time.monotonic()
        self._until = self._start + seconds
        self._in_use_asked = False

    def over(self):
        return time.monotonic() >= self._until

    def ask_in_use(self):
        """True once when the wait has run IN_USE_CHECK_S, and once more when it is over."""
        if self.over() or (
            not self._in_use_asked and time.monotonic() - self._start >= IN_USE_CHECK_S
        ):
            self._in_use_asked = True
            return True
        return False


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
        """True while the slot holds this meter, active (commands may be sent). A meter pulled
        and plugged in again may come back in another slot, and another meter into this one."""
        if lib.DeviceActive(self.index) != 1:
            return False
        information = lib.DeviceInformation()
        return (
            lib.GetInformation(self.index, information) == 1
            and information.SerialNumber.decode("latin-1") == self.serial
        )

    def _require_active(self, request):
        if not self.active:
            raise MeterNotActive(self._label, request)

    @property
    def link(self):
        """ "ok" when the meter answers, "no reply" when it does not, "in use by PROGRAM (PID)"
        when another program holds its port, as the tavrin command's list says."""
        holders = other_programs_on_port(self.serial)
        if holders:
            return f"in use by {holders}"
        try:
            self._settle("check the link", Wait(LINK_PROBE_S))
        except MeterError:
            return "no reply"
        return "ok"

    def _not_yet(self, request, wait):
        """After a try that did not go through: raises when the meter is gone, held by another
        program or the wait is over; otherwise lets a polling cycle run."""
        self._require_active(request)
        if wait.ask_in_use():
            holders = other_programs_on_port(self.serial)
            if holders:
                raise MeterInUse(self._label, request, holders)
        if wait.over():
            raise NoReply(self._label, request, wait.seconds)
        self._meters.wait_cycles(1)

    def _queued(self, request, call, wait):
        """Runs a queued export. Its 0 means an inactive meter, or a full queue, which empties
        as the meter answers (or as the library gives up on a silent one)."""
        while call() != 1:
            self._not_yet(request, wait)

    def _settle(self, request, wait):
        """Waits until the meter has answered every command queued for it so far. Proof: a
        synchronous query goes through, which the library starts only when no reply is awaited;
        a polling cycle first writes what was queued since the last one."""
        self._meters.wait_cycles(1)
        number = ctypes.c_uint16()
        while lib.RequestSN(self.index, number) != 1:
            self._not_yet(request, wait)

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

    def _fresh(self, request, calls, wait, cycles_first=0):
        """Runs queued getters until their outputs hold the meter's answers to queries sent now,
        as the round rule (_round.py) vouches for them: once no reply is awaited, a round asks
        them and the wavelength after them, and the next round, once the meter has answered,
        hands out. With `cycles_first`, polls that many cycles before, so that the status query
        the library queues itself is among what the round vouches for; the table of meters must
        then hold still meanwhile (no meter left or came: the query went to this record)."""
        nanometres = ctypes.c_uint16()
        round_ = AnsweredRound(lambda: lib.GetWaveLength(self.index, nanometres))

        def ask():
            return all(call() == 1 for call in calls)

        meters = self._meters
        with meters.round_lock(self.index):
            while True:
                first_cycle, changes = meters.cycles, meters.table_changes
                if cycles_first:
                    meters.wait_cycles(cycles_first)
                # Nothing is awaited once the synchronous query goes through: the round asked
                # next is trusted as soon as it is answered.
                self._settle(request, wait)
                round_.restart()
                round_.take(meters.cycles, ask)
                self._settle(request, wait)
                fresh = round_.take(meters.cycles, ask) and self.active
                if cycles_first:
                    fresh = (
                        fresh
                        and meters.table_changes == changes
                        and meters.cycles - first_cycle <= MOST_CYCLES_BETWEEN_ROUNDS
                    )
                if fresh:
                    return
                self._not_yet(request, wait)

    def _fresh_flagged(self, request, call, wait):
        """Runs a getter whose result says whether its outputs came from a reply decoded since
        its previous call (the options, the wavelength, the contrast) until they did."""
        with self._meters.round_lock(self.index):
            call()  # clears the flag and asks the meter
            while True:
                self._settle(request, wait)
                if call() == 1:
                    return
                self._not_yet(request, wait)
