"""The polling cycle on demand: no thread of the package's own; poll() and the waits drive it."""

from support import run_python

ON_DEMAND = """
import threading
import tavrin

meters = tavrin.Meters(background=False)
with meters:
    assert threading.active_count() == 1
    meter = meters[0]
    meter.wavelength_options = (320, 0, 405, 450, 750)
    print(meter.wavelength_options, round(meter.power(), 2))
    meters.poll()
"""


def test_without_a_background_thread_the_waits_run_the_cycles():
    run = run_python(["-c", ON_DEMAND], sim="meters=1;pace=off")
    assert run.returncode == 0, run.stderr
    assert run.stdout == "(320, 0, 405, 450, 750) 0.85\n"
