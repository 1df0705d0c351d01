"""The two blocks that cross the library's interface, laid out as TavrinComm.h declares them."""

import ctypes
from ctypes import c_char, c_char_p, c_uint8, c_uint16, c_uint32


class DeviceInformation(ctypes.Structure):
    """What GetInformation() reports about one meter and its adapter (272 bytes, no gaps)."""

    _fields_ = [
        ("SerialNumber", c_char * 64),
        ("Description", c_char * 64),
        ("Manufacturer", c_char * 32),
        ("ManufacturerId", c_char * 16),
        ("DeviceName", c_char * 64),
        ("MaxPower", c_uint16),
        ("PnP", c_uint16),
        ("SelfPowered", c_uint16),
        ("RemoteWakeup", c_uint16),
        ("Rev4", c_uint8),
        ("IsoIn", c_uint8),
        ("IsoOut", c_uint8),
        ("PullDownEnable", c_uint8),
        ("SerNumEnable", c_uint8),
        ("USBVersionEnable", c_uint8),
        ("USBVersion", c_uint16),
        ("InvertTXD", c_uint8),
        ("InvertRXD", c_uint8),
        ("InvertRTS", c_uint8),
        ("InvertCTS", c_uint8),
        ("InvertDTR", c_uint8),
        ("InvertDSR", c_uint8),
        ("InvertDCD", c_uint8),
        ("InvertRI", c_uint8),
        ("ReservedCount", c_uint32),
        ("UnexpectedReplyCount", c_uint32),
    ]


class TavrinProgramData(ctypes.Structure):
    """The adapter's EEPROM block (program-data layout, version 2) of ReadEEProm/UpdateEEProm.

    Before ReadEEProm() set Signature1 = 0, Signature2 = 0xFFFFFFFF, Version = 2 and aim the four
    string pointers at buffers of your own (ctypes.create_string_buffer(64) and a cast)."""

    _fields_ = [
        ("Signature1", c_uint32),
        ("Signature2", c_uint32),
        ("Version", c_uint32),
        ("VendorId", c_uint16),
        ("ProductId", c_uint16),
        ("Manufacturer", c_char_p),
        ("ManufacturerId", c_char_p),
        ("Description", c_char_p),
        ("SerialNumber", c_char_p),
        ("MaxPower", c_uint16),
        ("PnP", c_uint16),
        ("SelfPowered", c_uint16),
        ("RemoteWakeup", c_uint16),
        ("Rev4", c_uint8),
        ("IsoIn", c_uint8),
        ("IsoOut", c_uint8),
        ("PullDownEnable", c_uint8),
        ("SerNumEnable", c_uint8),
        ("USBVersionEnable", c_uint8),
        ("USBVersion", c_uint16),
        ("Rev5", c_uint8),
        ("IsoInA", c_uint8),
        ("IsoInB", c_uint8),
        ("IsoOutA", c_uint8),
        ("IsoOutB", c_uint8),
        ("PullDownEnable5", c_uint8),
        ("SerNumEnable5", c_uint8),
        ("USBVersionEnable5", c_uint8),
        ("USBVersion5", c_uint16),
        ("AIsHighCurrent", c_uint8),
        ("BIsHighCurrent", c_uint8),
        ("IFAIsFifo", c_uint8),
        ("IFAIsFifoTar", c_uint8),
        ("IFAIsFastSer", c_uint8),
        ("AIsVCP", c_uint8),
        ("IFBIsFifo", c_uint8),
        ("IFBIsFifoTar", c_uint8),
        ("IFBIsFastSer", c_uint8),
        ("BIsVCP", c_uint8),
        ("UseExtOsc", c_uint8),
        ("HighDriveIOs", c_uint8),
        ("EndpointSize", c_uint8),
        ("PullDownEnableR", c_uint8),
        ("SerNumEnableR", c_uint8),
        ("InvertTXD", c_uint8),
        ("InvertRXD", c_uint8),
        ("InvertRTS", c_uint8),
        ("InvertCTS", c_uint8),
        ("InvertDTR", c_uint8),
        ("InvertDSR", c_uint8),
        ("InvertDCD", c_uint8),
        ("InvertRI", c_uint8),
        ("Cbus0", c_uint8),
        ("Cbus1", c_uint8),
        ("Cbus2", c_uint8),
        ("Cbus3", c_uint8),
        ("Cbus4", c_uint8),
        ("RIsD2XX", c_uint8),
    ]
