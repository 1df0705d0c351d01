"""python3 -m tavrin: list the meters, watch one, download its data log or plot it.

Exit status: 0 done; 1 the command could not finish (no meter, meter not answering, a file that
cannot be written); 2 the command line is wrong. Errors are one line on stderr.
"""

import argparse
import os
import sys
import time

from . import plot
from ._reading import CSV_HEADER
from .errors import TavrinError

WATCH_HEADER = "time_s,power_W,irradiance_W_per_cm2,temperature_C"
NO_METER = "no meter found (is it plugged in and switched on?)"


class CommandError(Exception):
    """The command cannot go on; the message says why."""


def select_meter(meters, wanted):
    """The meter the user meant: the only one, or by slot number, serial number or name."""
    attached = list(meters)
    if not attached:
        raise CommandError(NO_METER)
    if wanted is None:
        if len(attached) == 1:
            return attached[0]
        listing = ", ".join(f"slot {m.index} {m.serial}" for m in attached)
        raise CommandError(f"{len(attached)} meters attached; choose one with --meter: {listing}")
    if wanted.isdigit():
        for meter in attached:
            if meter.index == int(wanted):
                return meter
    try:
        return meters.find(wanted)
    except KeyError as error:
        raise CommandError(error.args[0]) from None


def run_list(meters, args):
    rows = [("SLOT", "SERIAL", "NAME", "DESCRIPTION")]
    rows += [(str(m.index), m.serial, m.name, m.description) for m in meters]
    if len(rows) == 1:
        raise CommandError(NO_METER)
    widths = [max(len(row[column]) for row in rows) for column in range(3)]
    for row in rows:
        print("  ".join([text.ljust(width) for text, width in zip(row, widths)] + [row[3]]))


def run_watch(meters, args):
    meter = select_meter(meters, args.meter)
    print(WATCH_HEADER, flush=True)
    start = time.monotonic()
    taken = 0
    while args.count == 0 or taken < args.count:
        time.sleep(max(0.0, start + taken * args.interval - time.monotonic()))
        sample = meter.measure()
        seconds = time.monotonic() - start
        print(f"{seconds:.3f},{sample.power:.9g},{sample.irradiance:.9g},"
              f"{sample.temperature:.9g}", flush=True)
        taken += 1


class Progress:
    """ "12/100 readings" on stderr, rewritten in place, when stderr is a terminal."""

    def __init__(self, total):
        self.total = total
        self.shown = sys.stderr.isatty()

    def update(self, done):
        if self.shown:
            sys.stderr.write(f"\r{done}/{self.total} readings")
            sys.stderr.flush()

    def finish(self):
        if self.shown:
            sys.stderr.write("\n")


def download(meter):
    log = meter.datalog()
    progress = Progress(len(log))
    readings = []
    try:
        for reading in log:
            readings.append(reading)
            progress.update(len(readings))
    finally:
        progress.finish()
    return readings


def run_log(meters, args):
    meter = select_meter(meters, args.meter)
    readings = download(meter)
    text = "".join(f"{line}\n" for line in [CSV_HEADER] + [r.csv_row() for r in readings])
    if args.csv is None:
        sys.stdout.write(text)
        return
    try:
        with open(args.csv, "w", encoding="ascii", newline="") as out:
            out.write(text)
    except OSError as error:
        raise CommandError(f"cannot write {args.csv}: {error.strerror}") from None


def run_plot(meters, args):
    meter = select_meter(meters, args.meter)
    readings = download(meter)
    if not readings:
        raise CommandError(f"the data log of {meter.serial} is empty: nothing to plot")
    try:
        title = plot.log_title(meter.name, meter.serial, readings)
        figure = plot.draw_log(readings, title, args.by)
    except ValueError as error:
        raise CommandError(str(error)) from None
    try:
        plot.save_png(figure, args.png)
    except OSError as error:
        raise CommandError(f"cannot write {args.png}: {error.strerror}") from None
    print(f"{args.png}: {len(readings)} readings of {meter.serial}")


def positive(text):
    value = float(text)
    if value <= 0:
        raise argparse.ArgumentTypeError(f"{text} is not above 0")
    return value


def build_parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m tavrin", description="LED light meters through the TavrinComm library."
    )
    parser.add_argument(
        "-m", "--meter", help="slot number, adapter serial number or name (needed with several)"
    )
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    commands.add_parser("list", help="one line per meter: slot, serial number, name, description")

    watch = commands.add_parser(
        "watch", help="output power, irradiance and temperature as CSV rows, until Ctrl-C"
    )
    watch.add_argument("--interval", type=positive, default=1.0, help="seconds between samples")
    watch.add_argument("--count", type=int, default=0, help="stop after this many samples")

    log = commands.add_parser("log", help="the meter's data log as CSV")
    log.add_argument("--csv", metavar="FILE", help="write the CSV to FILE, not stdout")

    draw = commands.add_parser("plot", help="draw the meter's data log into a PNG file")
    draw.add_argument("png", metavar="FILE.png")
    draw.add_argument(
        "--by", choices=sorted(plot.X_AXES), default="number",
        help="x axis: the reading's number (default) or the day it was logged",
    )
    return parser


COMMANDS = {"list": run_list, "watch": run_watch, "log": run_log, "plot": run_plot}


def main(argv=None):
    args = build_parser().parse_args(argv)
    try:
        from . import Meters  # loads the library

        with Meters() as meters:
            COMMANDS[args.command](meters, args)
    except (CommandError, TavrinError) as error:
        print(f"tavrin: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:
        # The reader of our output went away (watch | head): nothing left to do.
        sys.stdout = open(os.devnull, "w")
    return 0
