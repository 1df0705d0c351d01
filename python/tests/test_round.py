"""The rule that turns rounds of queued queries into readings: only a round the meter answered,
asked while nothing older was outstanding, and taken before the library could give a query up,
is a reading. The same cases as the tavrin command's tests of its rule."""

import pytest

from tavrin._round import (
    MOST_CYCLES_BETWEEN_KEPT_ROUNDS,
    MOST_CYCLES_BETWEEN_ROUNDS,
    AnsweredRound,
    ReadingRound,
    round_due_before_sample,
)

# What the library hands out at one take(): whether the three queries were queued, whether a
# wavelength reply came in since the previous call, and the cycles since the previous call.
ANSWERED = (True, True, 10)
SILENT = (True, False, 10)
NOT_QUEUED = (False, False, 10)
LATE = (True, True, MOST_CYCLES_BETWEEN_ROUNDS + 1)
JUST_IN_TIME = (True, True, MOST_CYCLES_BETWEEN_ROUNDS)


class FakeMeter:
    """The four exports of a round; the power changes at every call, so that each round's
    values are told apart."""

    def __init__(self):
        self.queued, self.answered, self.power = True, True, 0.0

    def exports(self):
        def value(result):
            def export(out):
                out.value = result()
                return 1 if self.queued else 0

            return export

        def wavelength(out):
            out.value = 365
            return 1 if self.answered else 0

        return (value(lambda: self.power), value(lambda: 2 * self.power), value(lambda: 25.0),
                wavelength)


CASES = {
    # The first call only asks: what the record holds before it is no answer to anything.
    "first_call_only_asks": ([ANSWERED, ANSWERED, ANSWERED], "-RR"),
    "unanswered_round_gives_none_and_drops_two": (
        [ANSWERED, ANSWERED, SILENT, ANSWERED, ANSWERED, ANSWERED], "-R---R"),
    "silence_then_recovery": (
        [ANSWERED, SILENT, SILENT, SILENT, ANSWERED, ANSWERED, ANSWERED], "------R"),
    # Pulled: the exports refuse (not active); the new record's first answers are trusted only
    # once its own rounds come back.
    "pulled_and_plugged": (
        [ANSWERED, ANSWERED, NOT_QUEUED, NOT_QUEUED, ANSWERED, ANSWERED, ANSWERED, ANSWERED],
        "-R-----R"),
    # Taken later than the library's give-up: a query may have been given up.
    "late_round_is_no_reading": ([ANSWERED, ANSWERED, LATE, ANSWERED, ANSWERED, ANSWERED],
                                 "-R---R"),
    "just_in_time_is_a_reading": ([ANSWERED, JUST_IN_TIME, JUST_IN_TIME], "-RR"),
}


@pytest.mark.parametrize("calls, expected", CASES.values(), ids=CASES.keys())
def test_hands_out_only_answered_rounds(calls, expected):
    meter = FakeMeter()
    round_ = ReadingRound(3, meter.exports())
    cycle, readings = 1000, ""
    for k, (queued, answered, cycles) in enumerate(calls):
        meter.queued, meter.answered, meter.power = queued, answered, float(k + 1)
        cycle += cycles
        values = round_.take(cycle)
        readings += "R" if values else "-"
        if values:
            assert values == (meter.power, 2 * meter.power, 25.0, 365)
    assert readings == expected


def test_the_new_records_first_answered_round_is_trusted_after_a_restart():
    meter = FakeMeter()
    round_ = ReadingRound(0, meter.exports())
    round_.take(10)
    meter.answered = False
    assert round_.take(20) is None
    round_.restart()
    meter.answered = True
    assert round_.take(30) is None  # asks on the new record
    assert round_.take(40) is not None  # its answer, with nothing dropped


def test_any_queries_are_vouched_for_by_the_wavelength_asked_last():
    answers = {"queued": True, "answered": True}
    asked = []
    round_ = AnsweredRound(lambda: 1 if answers["answered"] else 0)

    def ask():
        asked.append(True)
        return answers["queued"]

    assert not round_.take(10, ask)
    assert round_.take(20, ask)
    answers.update(queued=False, answered=False)
    assert not round_.take(30, ask)
    assert len(asked) == 3
    round_.restart()
    answers.update(queued=True, answered=True)
    assert not round_.take(40, ask)
    assert round_.take(50, ask)


SCHEDULES = {
    "far_from_the_sample_waits": (10, 0.1, 2.0, False),
    "sample_near_and_round_old_asks": (20, 0.3, 0.2, True),
    "sample_near_and_round_recent_waits": (5, 0.05, 0.1, False),
    "short_interval_uses_the_previous_samples_round": (10, 0.0, 0.1, False),
    "kept_round_due": (MOST_CYCLES_BETWEEN_KEPT_ROUNDS, 0.5, 5.0, True),
    "kept_round_not_yet_due": (MOST_CYCLES_BETWEEN_KEPT_ROUNDS - 1, 0.49, 5.0, False),
}


@pytest.mark.parametrize("cycles, since, to_sample, take_now", SCHEDULES.values(),
                         ids=SCHEDULES.keys())
def test_a_sampling_host_asks_ahead_and_keeps_rounds_going(cycles, since, to_sample, take_now):
    assert round_due_before_sample(cycles, since, to_sample) is take_now
