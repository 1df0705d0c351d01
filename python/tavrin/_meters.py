"""The meters attached to this computer, and the polling cycle that keeps them talking."""

import threading
import time

from . import lib
from ._meter import Meter

SLOTS = 255  # the library's table of meters
# Finding the meters: the first cycle lists the adapters and sleeps 2 x 250 ms for each one it
# takes in; the table counts as settled once it has held still for a few cycles.
SCAN_LIMIT_S = 8.0
SCAN_PAUSE_S = 0.04
QUIET_CYCLES = 5
# The shortest pause between two polling cycles, when a call that waits for the meter runs them
# early (or, without a background thread, itself). A command and its reply take some 10 ms at
# 19200 baud, so a shorter pause only spins; and the library gives up on a reply after 100
# cycles, which must leave a meter time to answer.
MIN_CYCLE_PAUSE_S = 0.01


def _active_slots():
    return [slot for slot in range(SLOTS) if lib.DeviceActive(slot) == 1]


def _table_view():
    return _active_slots(), lib.GetNumDevicesConnected()


class Meters:
    """The attached meters, and the polling cycle that the library needs.

    The library starts no thread: nothing reaches a meter unless the host runs its polling
    cycle. ``Meters()`` finds the meters and runs the cycle in a background thread every
    `interval` seconds until ``close()`` (or the end of its ``with`` block); with
    ``background=False`` the cycle runs only when you call ``poll()``, and while a Meter method
    waits for the meter's answer.

    ``meters[0]`` is the first meter found; ``meters["SIM00002"]`` finds a meter by its adapter's
    serial number, then by its name. `timeout` is how long Meter methods wait for an answer
    unless a call gives its own.

    The library serialises calls from several threads; one Meters() in a process is enough, and
    any thread may use it and its meters.
    """

    def __init__(self, *, background=True, interval=0.1, timeout=3.0):
        self.background = background
        self.interval = interval
        self.timeout = timeout
        self._meters = []
        self._cycles = 0  # polling cycles run so far, by the background thread or on demand
        self._table_changes = 0  # cycles after which the number of connected meters differed
        self._connected = None  # that number after the last cycle
        self._cycle_done = threading.Condition()
        self._round_locks = {}  # slot: the lock of the rounds that read its fresh-reply flags
        self._wake = threading.Event()
        self._stop = threading.Event()
        self._thread = None
        self.open()

    # ---- lifetime ------------------------------------------------------------------------

    def open(self):
        """Finds the meters and, unless on demand, starts the background polling cycle (again,
        after close())."""
        self.refresh()
        if self.background and self._thread is None:
            self._stop.clear()
            self._thread = threading.Thread(target=self._run, name="tavrin-poll", daemon=True)
            self._thread.start()
        return self

    def close(self):
        """Stops the background polling cycle. The meters stay usable on demand."""
        thread, self._thread = self._thread, None
        if thread is not None:
            self._stop.set()
            self._wake.set()
            thread.join()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- the polling cycle ---------------------------------------------------------------

    def poll(self):
        """One polling cycle now: replies read and decoded, queued commands sent, adapters
        rescanned."""
        lib.UpdateData()
        connected = lib.GetNumDevicesConnected()
        with self._cycle_done:
            self._cycles += 1
            if self._connected is not None and connected != self._connected:
                self._table_changes += 1
            self._connected = connected
            self._cycle_done.notify_all()

    @property
    def cycles(self):
        """The polling cycles run so far (the round rule counts them, _round.py)."""
        return self._cycles

    @property
    def table_changes(self):
        """How often the number of connected meters changed from one cycle to the next; a meter
        pulled and plugged in again changes it twice."""
        return self._table_changes

    def round_lock(self, slot):
        """The lock that one meter's rounds take: each reads and clears the meter's fresh-reply
        flags, which two requests at once would take from each other."""
        with self._cycle_done:
            return self._round_locks.setdefault(slot, threading.RLock())

    def _run(self):
        while not self._stop.is_set():
            self._wake.wait(self.interval)
            self._wake.clear()
            if self._stop.is_set():
                break
            self.poll()
            self._stop.wait(MIN_CYCLE_PAUSE_S)

    def wait_cycles(self, count):
        """Returns once `count` whole polling cycles have run after this call began."""
        thread = self._thread
        if thread is None or not thread.is_alive():
            for _ in range(count):
                self.poll()
                time.sleep(MIN_CYCLE_PAUSE_S)
            return
        # The cycle under way may have passed this meter already, so it does not count.
        with self._cycle_done:
            target = self._cycles + count + 1
            while self._cycles < target and thread.is_alive():
                self._wake.set()  # no need to wait out the interval
                self._cycle_done.wait(self.interval)

    # ---- the meters ----------------------------------------------------------------------

    def refresh(self):
        """Runs polling cycles until the table of meters holds still (at most 8 s), then lists
        the active meters. Call it after plugging meters in or out."""
        deadline = time.monotonic() + SCAN_LIMIT_S
        self.poll()  # the first cycle lists the adapters and opens each meter's link
        last = _table_view()
        quiet = 0
        while quiet < QUIET_CYCLES and time.monotonic() < deadline:
            time.sleep(SCAN_PAUSE_S)
            self.poll()
            now = _table_view()
            quiet = quiet + 1 if now == last else 0
            last = now
        meters = []
        for slot in last[0]:
            information = lib.DeviceInformation()
            if lib.GetInformation(slot, information) != 1:
                continue
            # The library reads the meter's numbers in hexadecimal, as the control panel has it.
            lib.SetHexMode(slot)
            meters.append(Meter(self, slot, information.SerialNumber.decode("latin-1")))
        self._meters = meters
        return list(meters)

    def __len__(self):
        return len(self._meters)

    def __iter__(self):
        return iter(list(self._meters))

    def __getitem__(self, key):
        if isinstance(key, str):
            return self.find(key)
        return self._meters[key]

    def find(self, wanted):
        """The meter whose adapter serial number is `wanted`, else the one named so."""
        meters = list(self._meters)
        for meter in meters:
            if meter.serial == wanted:
                return meter
        named = [meter for meter in meters if meter.active and meter.name == wanted]
        if len(named) == 1:
            return named[0]
        attached = ", ".join(repr(meter) for meter in meters) or "none"
        if named:
            raise KeyError(f"several meters are named {wanted!r}: {attached}")
        raise KeyError(f"no meter has the serial number or name {wanted!r}; attached: {attached}")

    def __repr__(self):
        return f"<Meters {list(self._meters)!r}>"
