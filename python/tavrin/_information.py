"""What the library knows about a meter's adapter (GetInformation), in Python's terms."""

import dataclasses
from dataclasses import dataclass


def _from(c_field):
    return dataclasses.field(metadata={"c_field": c_field})


@dataclass(frozen=True)
class Information:
    """A meter's adapter, as its EEPROM describes it; texts are Latin-1."""

    serial_number: str = _from("SerialNumber")
    description: str = _from("Description")
    manufacturer: str = _from("Manufacturer")
    manufacturer_id: str = _from("ManufacturerId")
    device_name: str = _from("DeviceName")  # the user's name; empty until it was read once
    max_power: int = _from("MaxPower")  # bus current drawn [mA]
    plug_and_play: int = _from("PnP")
    self_powered: int = _from("SelfPowered")  # 1 self powered, 0 bus powered
    remote_wakeup: int = _from("RemoteWakeup")
    rev4: int = _from("Rev4")
    iso_in: int = _from("IsoIn")
    iso_out: int = _from("IsoOut")
    pull_down_enable: int = _from("PullDownEnable")
    serial_number_enable: int = _from("SerNumEnable")
    usb_version_enable: int = _from("USBVersionEnable")
    usb_version: int = _from("USBVersion")  # BCD, 0x0200 = USB 2.0
    invert_txd: int = _from("InvertTXD")
    invert_rxd: int = _from("InvertRXD")
    invert_rts: int = _from("InvertRTS")
    invert_cts: int = _from("InvertCTS")
    invert_dtr: int = _from("InvertDTR")
    invert_dsr: int = _from("InvertDSR")
    invert_dcd: int = _from("InvertDCD")
    invert_ri: int = _from("InvertRI")
    reserved_count: int = _from("ReservedCount")  # always 0
    unexpected_reply_count: int = _from("UnexpectedReplyCount")  # reply lines nothing awaited

    @classmethod
    def from_block(cls, block):
        """From a filled lib.DeviceInformation."""
        values = {}
        for field in dataclasses.fields(cls):
            value = getattr(block, field.metadata["c_field"])
            values[field.name] = value.decode("latin-1") if isinstance(value, bytes) else value
        return cls(**values)
