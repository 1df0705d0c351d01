"""One stored reading of a meter's data log, with the texts of the `tavrin log` CSV columns."""

import datetime
from dataclasses import dataclass
from typing import Optional

CSV_HEADER = "reading,wavelength_nm,date,power_W,irradiance_W_per_cm2,channel"


@dataclass(frozen=True)
class Reading:
    """One stored reading, as the meter logged it."""

    number: int  # position in the log, from 1
    wavelength: int  # working wavelength when it was logged [nm]
    date_code: int  # the meter's date: (year - 2000) * 512 + month * 32 + day
    power: float  # output power [W]
    irradiance: float  # irradiance [W/cm²]
    channel: int  # input channel in use

    def _date_parts(self):
        return 2000 + (self.date_code >> 9), (self.date_code >> 5) & 0x0F, self.date_code & 0x1F

    @property
    def date(self) -> Optional[datetime.date]:
        """The day it was logged; None when the code is no calendar date."""
        year, month, day = self._date_parts()
        try:
            return datetime.date(year, month, day)
        except ValueError:
            return None

    @property
    def date_text(self) -> str:
        """YYYY-MM-DD, or the code as 0x.... when its month or day cannot be one; as the
        `tavrin log` command writes it."""
        year, month, day = self._date_parts()
        if 1 <= month <= 12 and day >= 1:
            return f"{year:04d}-{month:02d}-{day:02d}"
        return f"0x{self.date_code:04X}"

    def csv_row(self) -> str:
        """The reading in the columns of CSV_HEADER; numbers read back exactly."""
        return (
            f"{self.number},{self.wavelength},{self.date_text},{self.power:.9g},"
            f"{self.irradiance:.9g},{self.channel}"
        )
