"""A picture of a data log: each measured quantity in a panel of its own, against the reading's
number or the day it was logged. Draws with matplotlib's Agg renderer; no display needed."""

import datetime

FIGURE_INCHES = (10, 6)
DPI = 100  # so the PNG is 1000 x 600 pixels
QUANTITIES = [  # Reading field, axis label with unit
    ("power", "Output power [W]"),
    ("irradiance", "Irradiance [W/cm²]"),
]
# What a Python without matplotlib is told, in place of a traceback.
NEEDS_MATPLOTLIB = ("plot needs matplotlib, which this Python does not have: install "
                    "python3-matplotlib (Debian) or the package's extra, pip install 'tavrin[plot]'")
X_AXES = {  # --by: axis label
    "number": "Reading number",
    "date": "Date logged",
}


def log_title(name, serial, readings):
    """ "Data log of Bench A (serial SIM00001): 100 readings at 405 nm"; a meter without a name
    of its own goes by its serial number."""
    meter = f"meter {serial}" if name == serial else f"{name} (serial {serial})"
    wavelengths = {reading.wavelength for reading in readings}
    at = f" at {wavelengths.pop()} nm" if len(wavelengths) == 1 else ""
    return f"Data log of {meter}: {len(readings)} readings{at}"


def _x_values(readings, by):
    if by == "number":
        return [reading.number for reading in readings]
    dates = [reading.date for reading in readings]
    for reading, date in zip(readings, dates):
        if date is None:
            raise ValueError(
                f"reading {reading.number} has no calendar date ({reading.date_text}); "
                "plot it by number"
            )
    return dates


def draw_log(readings, title, by="number"):
    """A matplotlib Figure of the readings: one panel per quantity of QUANTITIES."""
    from matplotlib.dates import DateFormatter, DayLocator
    from matplotlib.figure import Figure
    from matplotlib.ticker import MaxNLocator

    if by not in X_AXES:
        raise ValueError(f"plot by {by!r}? Choose one of {', '.join(X_AXES)}")
    x = _x_values(readings, by)
    figure = Figure(figsize=FIGURE_INCHES, dpi=DPI, layout="constrained")
    axes = figure.subplots(len(QUANTITIES), 1, sharex=True, squeeze=False)[:, 0]
    # Readings of one day share their date: points only, no line running up and down the day.
    line = {"linewidth": 0.8} if by == "number" else {"linestyle": "none"}
    for panel, (field, label) in zip(axes, QUANTITIES):
        panel.plot(x, [getattr(reading, field) for reading in readings], marker=".", **line)
        panel.set_ylabel(label)
        panel.ticklabel_format(axis="y", useOffset=False)
        panel.grid(True, alpha=0.3)
    axes[-1].set_xlabel(X_AXES[by])
    if by == "date":
        first, last = min(x) - datetime.timedelta(days=1), max(x) + datetime.timedelta(days=1)
        axes[-1].set_xlim(first, last)
        # Whole days only, at most some ten of them labelled.
        axes[-1].xaxis.set_major_locator(DayLocator(interval=max(1, (last - first).days // 10)))
        axes[-1].xaxis.set_major_formatter(DateFormatter("%Y-%m-%d"))
        axes[-1].tick_params(axis="x", labelrotation=30)
    else:
        axes[-1].xaxis.set_major_locator(MaxNLocator(integer=True))
    figure.suptitle(title)
    return figure


def save_png(figure, path):
    figure.savefig(path, format="png", dpi=DPI)
