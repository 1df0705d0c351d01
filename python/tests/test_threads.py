"""Two threads using one Meters() at once, beside its background polling cycle. The library
serialises its exports; the package's only lock keeps the rounds of one meter apart, since each
reads and clears the meter's fresh-reply flags."""

import threading

import pytest

FACTORY_OPTIONS = (365, 385, 405, 450, 470)


def test_two_threads_share_one_meters(meters):
    first, second = meters[0], meters[1]
    start = threading.Barrier(2)
    results, failures = {}, []

    def run(key, work):
        try:
            start.wait()
            results[key] = work()
        except Exception as error:  # reported below, with the thread it came from
            failures.append((key, error))

    threads = [
        threading.Thread(target=run, args=("powers", lambda: [first.power() for _ in range(6)])),
        threading.Thread(target=run, args=("options and temperatures", lambda: [
            (first.wavelength_options, second.temperature()) for _ in range(3)])),
    ]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=60)
    assert not failures
    assert results["powers"] == pytest.approx([0.8502] * 6, rel=0.01)
    for options, temperature in results["options and temperatures"]:
        assert options == FACTORY_OPTIONS
        assert 22 < temperature < 26
