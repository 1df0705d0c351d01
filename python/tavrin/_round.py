"""The rule that tells a value the meter sent from one it never sent.

A queued export hands out whatever its record field holds and queues a fresh query. The field
may hold the meter's answer to an earlier query, an older answer (the meter stayed silent and
the library gave the query up after GIVE_UP_CYCLES polling cycles), or the record's default (the
meter was pulled and plugged in again, and its new record has heard nothing yet). Nothing in
the value tells these apart.

So a round asks its queued queries and then the working wavelength, whose export also says
whether a wavelength reply was decoded since its previous call. The meter's queued commands go
out one at a time, in order, so when that reply came in, the queries asked before it were
answered or given up; and none can have been given up when the round is taken fewer than
GIVE_UP_CYCLES cycles after it was asked. That holds only while every earlier wavelength query
had been answered when this round was asked: after a round that came back unanswered, a query
may still be on its way, so values are handed out again only after ROUNDS_DROPPED_AFTER_MISS
answered rounds.

This is the rule of the tavrin command's readings, with the same constants and the same order;
its tests share their table of cases.
"""

import ctypes

# Polling cycles after which the library gives up a query the meter has not answered.
GIVE_UP_CYCLES = 100
# Rounds taken further apart than this are not trusted: the library may have given a query up.
MOST_CYCLES_BETWEEN_ROUNDS = GIVE_UP_CYCLES - 10
# Answered rounds dropped after a round came back unanswered (or could not be asked).
ROUNDS_DROPPED_AFTER_MISS = 2
# A sampling host asks the round a sample hands out this long before the sample [s] ...
ASK_AHEAD_S = 0.25
# ... and, while it waits for a sample, keeps asking rounds at most this many cycles apart.
MOST_CYCLES_BETWEEN_KEPT_ROUNDS = 50
# The fewest polling cycles (10 ms apart) in which a round can be answered at 19200 baud: a
# sampling host waits that long before it takes a round, and skips a sample it cannot wait for.
FEWEST_CYCLES_FOR_ROUND = 15


class AnsweredRound:
    """The rule for any round of queued queries, vouched for by the wavelength query asked last.

    `wavelength` runs the wavelength export: it returns the export's result (1 when a wavelength
    reply was decoded since its previous call) and queues a fresh query."""

    def __init__(self, wavelength):
        self._wavelength = wavelength
        self._asked = False  # a round was asked at the previous take()
        self._asked_cycle = 0  # the host's cycle count then
        self._rounds_to_drop = 0  # answered rounds still to drop

    def take(self, cycle, ask):
        """Runs `ask` (the round's queued exports, each copying out what the record holds and
        queueing a fresh query; True when every one was queued), then the wavelength export.
        True when what they copied out holds the meter's answers to the round asked at the
        previous take(). `cycle` is the host's count of polling cycles so far."""
        # The order is the point: the wavelength query goes out last and vouches for the others.
        queued = ask()
        answered = self._wavelength() == 1
        reading = False
        if self._asked:
            in_time = cycle - self._asked_cycle <= MOST_CYCLES_BETWEEN_ROUNDS
            if not answered or not in_time:
                self._rounds_to_drop = ROUNDS_DROPPED_AFTER_MISS
            elif self._rounds_to_drop > 0:
                self._rounds_to_drop -= 1
            else:
                reading = True
        # A round that could not be queued whole leaves the queue in a state no later answer
        # can vouch for.
        if not queued:
            self._rounds_to_drop = ROUNDS_DROPPED_AFTER_MISS
        self._asked = queued
        self._asked_cycle = cycle
        return reading

    def restart(self):
        """The meter's slot was seen empty, or the host has just proved that nothing is awaited
        from the meter: the next round is trusted as soon as it is answered."""
        self._asked = False
        self._rounds_to_drop = 0


def library_exports(index):
    """(power, irradiance, temperature, wavelength): the exports of a measurement round on slot
    `index`, each taking its output and returning the export's result."""
    from . import lib  # loads the library; the rule itself does not need it

    return (
        lambda out: lib.GetOutputPower(index, out),
        lambda out: lib.RequestIrradiance(index, out),
        lambda out: lib.RequestTemperature(index, out),
        lambda out: lib.GetWaveLength(index, out),
    )


class ReadingRound:
    """Power, irradiance and temperature of one meter, round after round."""

    def __init__(self, index, exports=None):
        self.index = index
        self._power, self._irradiance, self._temperature, wavelength = (
            exports or library_exports(index)
        )
        self._nanometres = ctypes.c_uint16()
        self._round = AnsweredRound(lambda: wavelength(self._nanometres))

    def take(self, cycle):
        """(power, irradiance, temperature, wavelength) answered to the round asked at the
        previous call, or None when they are no reading; asks the next round."""
        power, irradiance, temperature = ctypes.c_float(), ctypes.c_float(), ctypes.c_float()

        def ask():
            return (
                self._power(power) == 1
                and self._irradiance(irradiance) == 1
                and self._temperature(temperature) == 1
            )

        if not self._round.take(cycle, ask):
            return None
        return power.value, irradiance.value, temperature.value, self._nanometres.value

    def restart(self):
        self._round.restart()


def round_due_before_sample(cycles_since_round, seconds_since_round, seconds_to_sample):
    """For a host that samples at set times: whether to take a round now, dropping what it
    hands out, while it waits for its next sample."""
    if cycles_since_round >= MOST_CYCLES_BETWEEN_KEPT_ROUNDS:
        return True
    return (
        seconds_to_sample <= ASK_AHEAD_S and seconds_since_round + seconds_to_sample > ASK_AHEAD_S
    )
