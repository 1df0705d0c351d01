"""python3 -m tavrin: the tavrin command's commands, from Python, plus a plot of the data log.

The same commands, option names, output and exit statuses as the tavrin program, through the
same library calls: 0 done; 1 the command could not finish (no meter, meter not answering or in
use by another program, a setting the meter did not keep, a file that cannot be written); 2 the
command line is wrong. Errors are one line on stderr. Ctrl+C ends watch after a whole row with
status 0, and log with status 1 (the file then holds part of the meter's log).
"""

import argparse
import datetime
import json
import math
import os
import re
import signal
import string
import sys
import time

from . import plot
from ._reading import CSV_HEADER
from ._round import ASK_AHEAD_S, FEWEST_CYCLES_FOR_ROUND, ReadingRound, round_due_before_sample
from .errors import MeterError, NoReply, Refused, TavrinError

PROGRAM = "python3 -m tavrin"
# The first four columns are those of the one-meter rows before the others were added.
WATCH_HEADER = ("time_s,power_W,irradiance_W_per_cm2,temperature_C,time_utc,serial,name,"
                "wavelength_nm")
WATCH_FORMATS = ("csv", "json", "influx")
LIST_HEADER = ("slot", "serial_number", "name", "description", "link")
TABLE_HEADER = ("SLOT", "SERIAL", "NAME", "DESCRIPTION", "LINK")
NO_METER = ("no meter found (is it plugged in and switched on? 'tavrin doctor' checks the usual "
            "reasons)")
# The command line's limits, as the tavrin program has them.
SHORTEST_INTERVAL_S, LONGEST_INTERVAL_S = 0.1, 86400.0
MOST_SAMPLES = 1000000000
LONGEST_DURATION_S = 1e9
LOWEST_NM, HIGHEST_NM = 320, 750
OPTION_COUNT = 5
NAME_BYTES = 63
# The watch loop's pause between polling cycles: a command and its reply take some 10 ms at
# 19200 baud.
POLL_PAUSE_S = 0.01
SLOTS = 255
# A name typed in another case: letters of ASCII only, as the tavrin program compares them.
ASCII_LOWER = str.maketrans(string.ascii_uppercase, string.ascii_lowercase)


class CommandError(Exception):
    """The command cannot go on; the message says why (exit status 1)."""


class UsageError(Exception):
    """The command line asks for something the command does not take (exit status 2)."""

    def __init__(self, command, problem):
        where = f"{command}: " if command else ""
        help_of = f"{command} " if command else ""
        super().__init__(f"{where}{problem} (see '{PROGRAM} {help_of}--help')")


# ---- the command line ------------------------------------------------------------------------


# argparse's complaints, in the tavrin program's words.
PARSER_WORDS = [
    (r"argument (?:\S+/)?(--\S+): expected one argument", r"\1 needs a value"),
    (r"argument COMMAND: invalid choice: '([^']*)'.*", r"unknown command '\1'"),
    # The pair in the order the command has its options, whichever came first.
    (r"argument (?:\S+/)?(--output): not allowed with argument (?:\S+/)?(--count)",
     r"\2 and \1 cannot be used together"),
    (r"argument (?:\S+/)?(--\S+): not allowed with argument (?:\S+/)?(--\S+)",
     r"\1 and \2 cannot be used together"),
    (r"argument action: invalid choice: '([^']*)'.*", r"unexpected argument '\1'"),
]


class Parser(argparse.ArgumentParser):
    """argparse, with its complaints as one line in the tavrin program's words."""

    def error(self, message):
        for pattern, words in PARSER_WORDS:
            if re.fullmatch(pattern, message):
                message = re.sub(pattern, words, message)
                break
        raise UsageError(self.prog[len(PROGRAM):].strip(), message)


def meter_given_twice(argv):
    """--meter may come before or after the command's name, but only once."""
    given = 0
    for word in argv:
        if word == "--":
            break
        given += word in ("-m", "--meter") or word.startswith("--meter=") or (
            word.startswith("-m") and not word.startswith("--"))
    return given > 1


def whole_number(what, text):
    if not re.fullmatch(r"-?[0-9]+", text):
        raise ValueError(f"{what}: '{text}' is not a number" if what else f"'{text}' is not a number")
    return int(text)


def decimal_number(what, text):
    if not re.fullmatch(r"-?([0-9]+\.?[0-9]*|\.[0-9]+)", text):
        raise ValueError(f"{what}: '{text}' is not a number")
    return float(text)


def check_watch(args):
    args.interval = decimal_number("--interval", args.interval)
    if not SHORTEST_INTERVAL_S <= args.interval <= LONGEST_INTERVAL_S:
        raise ValueError("--interval must be from 0.1 to 86400 seconds")
    if args.count is not None:
        args.count = whole_number("--count", args.count)
        if not 1 <= args.count <= MOST_SAMPLES:
            raise ValueError("--count must be from 1 to 1000000000 samples")
    if args.duration is not None:
        args.duration = decimal_number("--duration", args.duration)
        if not SHORTEST_INTERVAL_S <= args.duration <= LONGEST_DURATION_S:
            raise ValueError("--duration must be from 0.1 to 1000000000 seconds")
    if args.all and getattr(args, "meter", None) is not None:
        raise ValueError("--all watches every meter: leave out --meter")
    if args.format is not None:
        if args.format not in WATCH_FORMATS:
            raise ValueError(f"--format: '{args.format}' is not csv, json or influx")
        if args.csv and args.format != "csv":
            raise ValueError(f"--csv and --format {args.format} ask for two formats")
    elif args.csv:
        args.format = "csv"


def check_option_value(nm):
    if not (nm == 0 or LOWEST_NM <= nm <= HIGHEST_NM):
        raise ValueError(f"wavelength {nm} nm is outside the accepted values: 0 (unused) or "
                         f"{LOWEST_NM} to {HIGHEST_NM} nm")


def check_working_wavelength(nm):
    if not LOWEST_NM <= nm <= HIGHEST_NM:
        raise ValueError(f"wavelength {nm} nm is outside the meter's range of {LOWEST_NM} to "
                         f"{HIGHEST_NM} nm")


def check_options(args):
    if args.action is None:
        return
    args.number = whole_number("option number", args.number)
    if not 1 <= args.number <= OPTION_COUNT:
        raise ValueError(f"option number {args.number} is not 1 to 5")
    args.value = whole_number("wavelength", args.value)
    check_option_value(args.value)


def check_wavelength(args):
    if args.value is not None:
        args.value = whole_number("", args.value)
        check_working_wavelength(args.value)


def check_name(args):
    if args.new is None:
        return
    # The name's bytes as the program gets them, as the tavrin program counts them.
    args.new = os.fsencode(args.new)
    if len(args.new) > NAME_BYTES:
        raise ValueError(f"a name has at most 63 characters; this one has {len(args.new)}")
    if any(byte < 0x20 or byte == 0x7F for byte in args.new):
        raise ValueError("a name cannot hold line breaks, tabs or other control characters")


def build_parser():
    parser = Parser(
        prog=PROGRAM,
        description="LED light meters through the TavrinComm library, as the tavrin program.",
    )
    meter_help = ("the meter: slot number, serial number or name (needed only when several "
                  "meters are attached)")
    parser.add_argument("-m", "--meter", help=meter_help)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", parser_class=Parser)

    def command(name, help_text):
        sub = commands.add_parser(name, help=help_text, description=help_text)
        sub.add_argument("-m", "--meter", default=argparse.SUPPRESS, help=meter_help)
        return sub

    listing = command("list", "one line per meter: slot, serial number, name, description, link")
    listing.add_argument("--csv", action="store_true", help="CSV even on a terminal")

    command("info", "the meter's identity, software version, serial numbers, calibration due "
                    "dates and unit status")

    watch = command("watch", "output power, irradiance and temperature, with the UTC time of each "
                             "reading: one live line on a terminal (a row per meter with --all), "
                             "CSV rows otherwise; Ctrl-C stops")
    watch.add_argument("-i", "--interval", default="1",
                       help="seconds between samples, 0.1 to 86400 (default 1)")
    watch.add_argument("-n", "--count", help="stop after this many samples")
    watch.add_argument("-d", "--duration", help="stop after this many seconds")
    watch.add_argument("--all", action="store_true",
                       help="every attached meter: one row per meter per sample")
    watch.add_argument("--format", help="rows for programs even on a terminal: csv, json (one "
                                        "object per line) or influx (InfluxDB line protocol)")
    watch.add_argument("--csv", action="store_true",
                       help="CSV rows even on a terminal (--format csv)")

    options = command("options", "the five LED wavelength options, or 'set N VALUE'")
    options.add_argument("action", nargs="?", choices=["set"], help="set option N to VALUE")
    options.add_argument("number", nargs="?", metavar="N", help="option number, 1 to 5")
    options.add_argument("value", nargs="?", metavar="VALUE", help="0 (unused) or 320 to 750 nm")

    wavelength = command("wavelength", "the wavelength the meter measures at, or set it to VALUE "
                                       "nm (320 to 750)")
    wavelength.add_argument("value", nargs="?", metavar="VALUE")

    log = command("log", "the meter's data log as CSV (a progress bar on a terminal), or its "
                         "count with --count")
    target = log.add_mutually_exclusive_group()
    target.add_argument("-c", "--count", action="store_true",
                        help="only the number of stored readings")
    target.add_argument("-o", "--output", metavar="FILE", help="write the CSV to FILE, not stdout")
    target.add_argument("--csv", metavar="FILE", dest="output", help=argparse.SUPPRESS)

    name = command("name", "the meter's name, or give it a NEW one (at most 63 characters; \"\" "
                           "goes back to the serial number)")
    name.add_argument("new", nargs="?", metavar="NEW")

    draw = command("plot", "draw the meter's data log into a PNG file (needs matplotlib)")
    draw.add_argument("png", metavar="FILE.png")
    draw.add_argument("--by", choices=sorted(plot.X_AXES), default="number",
                      help="x axis: the reading's number (default) or the day it was logged")
    return parser


CHECKS = {"watch": check_watch, "options": check_options, "wavelength": check_wavelength,
          "name": check_name}


def command_path(args):
    return "options set" if args.command == "options" and args.action else args.command


def read_command_line(argv):
    argv = sys.argv[1:] if argv is None else list(argv)
    args, extras = build_parser().parse_known_args(argv)
    if extras:
        first = extras[0]
        kind = "unknown option" if first.startswith("-") else "unexpected argument"
        if args.command is None:
            kind = "unknown option" if first.startswith("-") else "unknown command"
        raise UsageError(args.command and command_path(args), f"{kind} '{first}'")
    if args.command is None:
        raise UsageError("", "a command is needed: list, info, watch, options, wavelength, log, "
                             "name, plot")
    if meter_given_twice(argv):
        raise UsageError(command_path(args), "--meter is given twice")
    if args.command == "options" and args.action is not None and args.value is None:
        missing = "VALUE is missing" if args.number is not None else "N and VALUE are missing"
        raise UsageError("options set", missing)
    if args.command == "options" and args.action is None and args.number is not None:
        raise UsageError("options", f"unexpected argument '{args.number}'")
    try:
        CHECKS.get(args.command, lambda _: None)(args)
    except ValueError as error:
        raise UsageError(command_path(args), str(error)) from None
    return args


# ---- which meter -----------------------------------------------------------------------------


def label(meter, name=None):
    """ "SIM00001", or "SIM00001 (Bench A)" when the meter has a name of its own."""
    name = meter.name if name is None else name
    return meter.serial if name in ("", meter.serial) else f"{meter.serial} ({name})"


def attached_list(meters):
    return ", ".join(f"slot {meter.index} {label(meter)}" for meter in meters)


def select_meter(meters, wanted):
    """The meter `wanted` names: a slot number, a serial number or a name, tried in that order;
    a name in another case finds the one meter so named. None picks the only meter attached."""
    attached = list(meters)
    if not attached:
        raise CommandError(NO_METER)
    if wanted is None:
        if len(attached) == 1:
            return attached[0]
        raise CommandError(f"{len(attached)} meters attached; choose one with --meter: "
                           f"{attached_list(attached)}")
    # The bytes typed, as the library's texts are read (Latin-1), so that they compare alike.
    wanted = os.fsencode(wanted).decode("latin-1")
    if re.fullmatch(r"[0-9]+", wanted):
        for meter in attached:
            if meter.index == int(wanted):
                return meter
    for meter in attached:
        if meter.serial == wanted:
            return meter
    named = [meter for meter in attached if meter.name == wanted]
    if not named:
        alike = [meter for meter in attached
                 if meter.name.translate(ASCII_LOWER) == wanted.translate(ASCII_LOWER)]
        if len(alike) == 1:
            return alike[0]
    if len(named) == 1:
        return named[0]
    if named:
        raise CommandError(f"several meters are named '{wanted}'; choose one by slot or serial "
                           f"number: {attached_list(named)}")
    raise CommandError(f"no meter is called '{wanted}'; attached: {attached_list(attached)}")


def open_meter(meters, wanted):
    """The selected meter, refused at once when another program holds its port."""
    from ._port import other_programs_on_port

    meter = select_meter(meters, wanted)
    holders = other_programs_on_port(meter.serial)
    if holders:
        raise CommandError(f"meter {label(meter)} is in use by {holders}; its port serves one "
                           "program at a time")
    return meter


# ---- output ----------------------------------------------------------------------------------


def csv_field(text):
    if not any(c in text for c in ',"\r\n'):
        return text
    return '"' + text.replace('"', '""') + '"'


def csv_number(value):
    return f"{value:.9g}"


class LiveLine:
    """One line on a terminal, rewritten in place."""

    def __init__(self, stream):
        self._stream = stream
        self._shown = False

    def show(self, text):
        self._stream.write(f"\r{text}\x1b[K")
        self._stream.flush()
        self._shown = True

    def finish(self):
        if self._shown:
            self._stream.write("\n")
            self._stream.flush()
            self._shown = False


def progress_text(done, total, seconds_left, estimated):
    """ "[#####.....]  120/300  40%  about 12 s left", as the tavrin program draws it."""
    width = 30
    shown = min(done, total)
    filled = width if total == 0 else shown * width // total
    percent = 100 if total == 0 else shown * 100 // total
    text = f"[{'#' * filled}{'.' * (width - filled)}] {done}/{total} {percent:3d}%"
    if estimated:
        whole = max(0, round(seconds_left))
        if whole >= 3600:
            left = f"{whole // 3600} h {whole % 3600 // 60:02d} min"
        elif whole >= 60:
            left = f"{whole // 60} min {whole % 60:02d} s"
        else:
            left = f"{whole} s"
        text += f"  about {left} left"
    return text


class Stop:
    """Ctrl+C (or a terminate request) while it is in force: the command finishes its row and
    ends instead of being cut off mid-write."""

    def __init__(self):
        self.requested = False

    def __enter__(self):
        def request(_signal, _frame):
            self.requested = True

        self._before = {s: signal.signal(s, request) for s in (signal.SIGINT, signal.SIGTERM)}
        return self

    def __exit__(self, *exc):
        for number, handler in self._before.items():
            signal.signal(number, handler)


# ---- list, info, options, wavelength, name -----------------------------------------------------


def run_list(meters, args):
    attached = list(meters)
    if not attached:
        raise CommandError(NO_METER)
    rows = [(str(m.index), m.serial, m.name, m.description, m.link) for m in attached]
    if args.csv or not sys.stdout.isatty():
        print(",".join(LIST_HEADER))
        for row in rows:
            print(",".join([row[0]] + [csv_field(text) for text in row[1:]]))
        return
    widths = [max(len(row[column]) for row in [TABLE_HEADER] + rows) for column in range(4)]
    for row in [TABLE_HEADER] + rows:
        print("  ".join([text.ljust(width) for text, width in zip(row, widths)] + [row[4]]))


def run_info(meters, args):
    meter = open_meter(meters, args.meter)
    does_not_answer = CommandError(f"meter {label(meter)} does not answer")
    try:
        identity = meter.identity()
        version = meter.software_version()
        calibration = meter.cal_due_date()
        opr_calibration = meter.opr_cal_due_date()
        status = meter.unit_status()
    except NoReply:
        raise does_not_answer from None

    def or_no_answer(query):
        try:
            return str(query())
        except MeterError:
            return "(no answer)"

    lines = [
        ("slot", str(meter.index)),
        ("name", meter.name),
        ("identity", identity),
        ("software version", f"{version // 100}.{version % 100:02d}"),
        ("serial number", or_no_answer(meter.serial_number)),
        ("head serial number", or_no_answer(meter.head_serial_number)),
        ("adapter serial", meter.serial),
        ("adapter", meter.description),
        ("manufacturer", meter.information.manufacturer),
        ("cal due date", "%02d/%02d/%02d" % calibration),
        ("OPR cal due date", "%02d/%02d/%02d" % opr_calibration),
        ("unit status", ", ".join(name for name, on in status.items() if on) or "none"),
    ]
    for caption, value in lines:
        print(f"{caption:<18} {value}")


def read_options(meter):
    try:
        return meter.wavelength_options
    except NoReply:
        raise CommandError(f"meter {label(meter)} does not answer") from None


def run_options(meters, args):
    meter = open_meter(meters, args.meter)
    if args.action is None:
        for number, nm in enumerate(read_options(meter), start=1):
            print(f"option {number}  {nm} nm")
        return
    try:
        meter.set_wavelength_option(args.number, args.value)
    except Refused as refused:
        raise CommandError(f"meter {label(meter)} {refused.detail}") from None
    except NoReply:
        raise CommandError(f"meter {label(meter)} does not answer") from None
    print(f"option {args.number}  {args.value} nm")


def run_wavelength(meters, args):
    meter = open_meter(meters, args.meter)
    try:
        if args.value is not None:
            meter.wavelength = args.value
            print(f"{args.value} nm")
        else:
            print(f"{meter.wavelength} nm")
    except Refused as refused:
        raise CommandError(f"meter {label(meter)} {refused.detail}") from None
    except NoReply:
        raise CommandError(f"meter {label(meter)} does not answer") from None


def run_name(meters, args):
    meter = open_meter(meters, args.meter)
    if args.new is not None:
        try:
            meter.name = args.new
        except Refused:
            raise CommandError("the name could not be stored in the settings file") from None
    print(meter.name)


# ---- watch -------------------------------------------------------------------------------------


def find_slot(serial):
    """The slot of the active meter whose adapter has this serial number, if one has."""
    from . import lib

    for slot in range(SLOTS):
        information = lib.DeviceInformation()
        if (lib.DeviceActive(slot) == 1 and lib.GetInformation(slot, information) == 1
                and information.SerialNumber.decode("latin-1") == serial):
            return slot
    return None


class FollowedMeter:
    """The meter being watched, followed by its adapter's serial number: pulled, it leaves its
    slot; plugged in again, it may come back in another one, with a new record."""

    CYCLES_BETWEEN_LOOKS = 10  # looking through the table takes 255 calls

    def __init__(self, meters, meter):
        self._meters = meters
        self._serial = meter.serial
        self._round = ReadingRound(meter.index)
        self.present = True
        self._cycles_away = 0
        self._last_round_cycle = 0
        self._last_round_time = time.monotonic()

    def look(self):
        """After every polling cycle: notices the slot going empty, and the meter coming back."""
        from . import lib

        if self.present:
            self.present = lib.DeviceActive(self._round.index) == 1
            self._cycles_away = 0
            return
        self._cycles_away += 1
        if self._cycles_away % self.CYCLES_BETWEEN_LOOKS:
            return
        slot = find_slot(self._serial)
        if slot is not None:
            self._round = ReadingRound(slot)  # a new record: nothing of ours is queued there
            self.present = True

    def round_may_be_done(self):
        """Whether the round asked last may have been answered by now (or no round can be)."""
        return (not self.present
                or self._meters.cycles - self._last_round_cycle >= FEWEST_CYCLES_FOR_ROUND)

    def take(self):
        """(power, irradiance, temperature, wavelength) of the round asked at the previous call,
        or None; asks the next round."""
        self._last_round_cycle = self._meters.cycles
        self._last_round_time = time.monotonic()
        return self._round.take(self._last_round_cycle) if self.present else None

    def ask_ahead_of(self, due):
        """While waiting for a sample due at `due`: asks the round it will hand out, and keeps
        rounds going until then."""
        now = time.monotonic()
        if round_due_before_sample(self._meters.cycles - self._last_round_cycle,
                                   now - self._last_round_time, due - now):
            self.take()


def utc_time_text(when):
    """ "2025-03-14T09:26:53.589Z" for a time in seconds since 1970."""
    moment = datetime.datetime.fromtimestamp(when, datetime.timezone.utc)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}Z"


def json_number(value):
    return csv_number(value) if math.isfinite(value) else "null"


def influx_tag(text):
    """A tag key or value with the line protocol's escapes; a control character, which the
    protocol cannot carry, is written as a space."""
    escaped = []
    for c in text:
        if c in ",= \\":
            escaped.append("\\" + c)
        elif ord(c) < 0x20 or c == "\x7f":
            escaped.append("\\ ")
        else:
            escaped.append(c)
    return "".join(escaped)


def watch_line(form, seconds, when, meter, values):
    """One meter's reading at one sample as a row of `form`: csv, json or influx."""
    power, irradiance, temperature, wavelength = values
    name = meter.name or meter.serial
    millis = int(round(when * 1000))
    if form == "csv":
        return (f"{seconds:.3f},{csv_number(power)},{csv_number(irradiance)},"
                f"{csv_number(temperature)},{utc_time_text(millis / 1000)},"
                f"{csv_field(meter.serial)},{csv_field(name)},{wavelength}")
    if form == "json":
        return ("{" + f'"time":"{utc_time_text(millis / 1000)}",'
                f'"serial":{json.dumps(meter.serial, ensure_ascii=False)},'
                f'"name":{json.dumps(name, ensure_ascii=False)},'
                f'"power_W":{json_number(power)},'
                f'"irradiance_W_per_cm2":{json_number(irradiance)},'
                f'"temperature_C":{json_number(temperature)},'
                f'"wavelength_nm":{wavelength}' + "}")
    fields = [f"{key}={csv_number(value)}"
              for key, value in (("power_W", power), ("irradiance_W_per_cm2", irradiance),
                                 ("temperature_C", temperature)) if math.isfinite(value)]
    fields.append(f"wavelength_nm={wavelength}")
    return (f"optical_power,serial={influx_tag(meter.serial)},name={influx_tag(name)} "
            f"{','.join(fields)} {millis}000000")


class WatchOutput:
    """Rows for programs (CSV, JSON lines, line protocol), rows of text on a terminal for
    several meters, or one live line on a terminal for one. A missing sample writes no row; the
    live line shows the gap. Stderr says when a meter went away and came back."""

    def __init__(self, form, live):
        self._form = form  # csv, json, influx, or None for text on a terminal
        self._live = live
        self._line = LiveLine(sys.stdout)
        if form == "csv":
            print(WATCH_HEADER, flush=True)

    def sample(self, seconds, when, watched, values):
        power, irradiance, temperature, _ = values
        if watched.gap_since is not None:
            self._notice(f"meter {watched.label} came back at {seconds:.3f} s")
            watched.gap_since = None
        text = (f"{utc_time_text(when)}  power %#.4g W   irradiance %#.4g W/cm2   "
                "temperature %.2f C" % (power, irradiance, temperature))
        if self._form is not None:
            print(watch_line(self._form, seconds, when, watched.meter, values), flush=True)
        elif self._live:
            self._line.show(text)
        else:
            print(f"{watched.label}  {text}", flush=True)

    def missing(self, seconds, watched):
        why = "not answering" if watched.followed.present else "unplugged"
        if watched.gap_since is None:
            watched.gap_since = seconds
            self._notice(f"meter {watched.label} went away at {seconds:.3f} s ({why}); waiting "
                         "for it to come back")
        if self._live:
            self._line.show(f"no reading since {watched.gap_since:.3f} s: meter "
                            f"{watched.label} {why}")

    def finish(self):
        self._line.finish()

    def _notice(self, text):
        self._line.finish()
        sys.stdout.flush()
        print(f"tavrin: watch: {text}", file=sys.stderr, flush=True)


class Watched:
    """One meter being watched, with the first sample of its gap while it lasts."""

    def __init__(self, meters, meter):
        self.meter = meter
        self.followed = FollowedMeter(meters, meter)
        self.label = label(meter)
        self.gap_since = None


def poll(meters):
    meters.poll()
    time.sleep(POLL_PAUSE_S)


def first_readings(meters, watched, stop):
    """Polls until every meter's first reading, which each must give within the meters'
    timeout. Rounds go on for all of them meanwhile, so that each first reading is a fresh one."""
    deadline = time.monotonic() + meters.timeout
    firsts = [None] * len(watched)
    for w in watched:
        w.followed.take()  # asks the first round
    due = time.monotonic() + ASK_AHEAD_S
    while not stop.requested:
        poll(meters)
        for w in watched:
            w.followed.look()
        now = time.monotonic()
        if now < due:
            continue
        for i, w in enumerate(watched):
            values = w.followed.take()
            if values is not None:
                firsts[i] = values
        if all(first is not None for first in firsts):
            return firsts
        if now >= deadline:
            missing = next(w for w, first in zip(watched, firsts) if first is None)
            raise CommandError(f"meter {missing.label} does not answer")
        due = now + ASK_AHEAD_S
    return None


def open_all_meters(meters):
    """Every attached meter, each refused at once when another program holds its port."""
    attached = list(meters)
    if not attached:
        raise CommandError(NO_METER)
    return [open_meter(meters, str(meter.index)) for meter in attached]


def run_watch(meters, args):
    chosen = open_all_meters(meters) if args.all else [open_meter(meters, args.meter)]
    watched = [Watched(meters, meter) for meter in chosen]
    rows = args.format is not None or not sys.stdout.isatty()
    output = WatchOutput(args.format or "csv" if rows else None, not rows and not args.all)
    interval, count, duration = args.interval, args.count or 0, args.duration or 0.0
    with Stop() as stop:
        try:
            firsts = first_readings(meters, watched, stop)
            if firsts is None:
                return
            # Samples fall due at start + k x interval. One the program itself came too late for
            # is skipped, never written late in a burst; one the meter did not give is no row.
            start = time.monotonic()
            when = time.time()
            for w, first in zip(watched, firsts):
                output.sample(0.0, when, w, first)
            taken, upcoming = 1, 1
            while (not stop.requested and (count == 0 or taken < count)
                   and (duration == 0 or upcoming * interval <= duration + 1e-9)):
                poll(meters)
                for w in watched:
                    w.followed.look()
                now = time.monotonic()
                due = start + upcoming * interval
                if now < due:
                    for w in watched:
                        w.followed.ask_ahead_of(due)
                    continue
                # A sample may wait half an interval for its rounds; one that cannot is skipped.
                in_time = now - due <= interval / 2
                if in_time and not all(w.followed.round_may_be_done() for w in watched):
                    continue
                if in_time:
                    when = time.time()
                    any_row = False
                    for w in watched:
                        values = w.followed.take()
                        if values is None:
                            output.missing(now - start, w)
                        else:
                            output.sample(now - start, when, w, values)
                            any_row = True
                    taken += 1 if any_row else 0
                upcoming = int((now - start) / interval) + 1
        finally:
            output.finish()


# ---- log and plot ----------------------------------------------------------------------------


def check_writable(path):
    """Whether `path` can be written, said before the meter is asked. Appending neither
    truncates a file that is there nor changes it; a file made by the check is removed again."""
    existed = os.path.exists(path)
    try:
        with open(path, "a"):
            pass
    except OSError as error:
        raise CommandError(f"cannot write {path}: {error.strerror}") from None
    if not existed:
        os.remove(path)


def download(meter, stop=None):
    """The readings of the meter's log; with `stop`, as far as it got when Ctrl+C came."""
    log = meter.datalog()
    total = len(log)
    line = LiveLine(sys.stderr) if sys.stderr.isatty() else None
    start = time.monotonic()
    readings = []
    try:
        for reading in log:
            readings.append(reading)
            if line is not None:
                done = len(readings)
                elapsed = time.monotonic() - start
                estimated = 2 <= done < total
                left = elapsed / done * (total - done) if estimated else 0.0
                line.show(progress_text(done, total, left, estimated))
            if stop is not None and stop.requested:
                break
    finally:
        if line is not None:
            line.finish()
    return readings, total


def run_log(meters, args):
    if args.output is not None:
        check_writable(args.output)
    meter = open_meter(meters, args.meter)
    if args.count:
        print(len(meter.datalog()))
        return
    with Stop() as stop:
        readings, total = download(meter, stop)
    text = "".join(f"{line}\n" for line in [CSV_HEADER] + [r.csv_row() for r in readings])
    if args.output is None:
        sys.stdout.write(text)
    else:
        try:
            with open(args.output, "w", encoding="ascii", newline="") as out:
                out.write(text)
        except OSError as error:
            raise CommandError(f"cannot write {args.output}: {error.strerror}") from None
    if stop.requested:
        raise CommandError(f"stopped after {len(readings)} of {total} readings")


def run_plot(meters, args):
    meter = open_meter(meters, args.meter)
    readings, _ = download(meter)
    if not readings:
        raise CommandError(f"the data log of {meter.serial} is empty: nothing to plot")
    try:
        title = plot.log_title(meter.name, meter.serial, readings)
        figure = plot.draw_log(readings, title, args.by)
    except ImportError:
        raise CommandError(plot.NEEDS_MATPLOTLIB) from None
    except ValueError as error:
        raise CommandError(str(error)) from None
    try:
        plot.save_png(figure, args.png)
    except OSError as error:
        raise CommandError(f"cannot write {args.png}: {error.strerror}") from None
    print(f"{args.png}: {len(readings)} readings of {meter.serial}")


COMMANDS = {"list": run_list, "info": run_info, "watch": run_watch, "options": run_options,
            "wavelength": run_wavelength, "log": run_log, "name": run_name, "plot": run_plot}


def main(argv=None):
    try:
        args = read_command_line(argv)
    except UsageError as error:
        print(f"tavrin: {error}", file=sys.stderr)
        return 2
    # Texts from the meters and the library are bytes, read as Latin-1: they go out as the
    # bytes they are, as the tavrin program writes them.
    if hasattr(sys.stdout, "reconfigure"):
        sys.stdout.reconfigure(encoding="latin-1", errors="replace")
    try:
        from . import Meters  # loads the library

        # Like the tavrin program, the command drives the polling cycle itself.
        with Meters(background=False) as meters:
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
