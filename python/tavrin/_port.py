"""Which other programs hold a meter's port, as the tavrin command finds them (Linux only).

The library holds each meter's port exclusively, so a meter that another program (a second
tavrin, a terminal program) holds cannot be reached from here: its queries go unanswered. The
`tty` backend's port of a meter is the device node of the tty whose USB adapter carries the
meter's serial number, found under TAVRIN_SYSFS_ROOT and TAVRIN_DEV_ROOT as the backend finds
it; /proc tells who holds that node open. Windows tells no program which process holds an
adapter, and the other backends have no node: there the answer is always "nobody".
"""

import os
import sys

ADAPTER_VENDOR = 0x0403
FIRST_SERVICE_PRODUCT, LAST_SERVICE_PRODUCT = 0xB898, 0xB89F
SERIAL_BYTES = 63  # the library hands out serial numbers of at most 63 characters


def _attribute(path):
    try:
        with open(path, "rb") as file:
            return file.read(4096).rstrip(b"\r\n").decode("latin-1")
    except OSError:
        return None


def _hex_id(path):
    text = _attribute(path)
    try:
        return int(text, 16) if text and len(text) <= 4 else None
    except ValueError:
        return None


def _usb_device(entry, sysfs):
    """The USB device of a tty entry: the nearest directory above it that holds idVendor, inside
    the sysfs root (a tree laid out elsewhere never borrows the real one's attributes)."""
    root = os.path.realpath(sysfs)
    directory = os.path.realpath(entry)
    while directory.startswith(root + os.sep):
        if os.path.isfile(os.path.join(directory, "idVendor")):
            return directory
        directory = os.path.dirname(directory)
    return None


def meter_port(serial, environ=os.environ):
    """The device node of the meter whose adapter has this serial number, or None."""
    if (environ.get("TAVRIN_DRIVER") or "tty") != "tty" or not sys.platform.startswith("linux"):
        return None
    sysfs = environ.get("TAVRIN_SYSFS_ROOT") or "/sys"
    dev = environ.get("TAVRIN_DEV_ROOT") or "/dev"
    class_dir = os.path.join(sysfs, "class", "tty")
    try:
        names = sorted(os.listdir(class_dir))
    except OSError:
        return None
    for name in names:
        device = _usb_device(os.path.join(class_dir, name), sysfs)
        if device is None:
            continue
        vendor = _hex_id(os.path.join(device, "idVendor"))
        product = _hex_id(os.path.join(device, "idProduct"))
        if vendor is None or product is None:
            continue
        if vendor != ADAPTER_VENDOR and not FIRST_SERVICE_PRODUCT <= product <= LAST_SERVICE_PRODUCT:
            continue
        if (_attribute(os.path.join(device, "serial")) or "")[:SERIAL_BYTES] == serial:
            return os.path.join(dev, name)
    return None


def _is_master_of(process, descriptor, number):
    """The kernel tells which terminal a master descriptor serves in its fdinfo."""
    try:
        with open(os.path.join(process, "fdinfo", descriptor)) as info:
            for line in info:
                if line.startswith("tty-index:"):
                    return line[len("tty-index:"):].strip() == number
    except OSError:
        pass
    return False


def port_holders(node):
    """[(command, pid)] of the other processes that hold `node` open. A process that also holds
    the master side of the pseudo-terminal that `node` leads to is the far end of the line (the
    simulator program's meter), not a user of the port."""
    target = os.path.realpath(node)
    if not os.path.exists(target):
        return []
    parent, number = os.path.split(target)
    terminal = number if parent == "/dev/pts" and number.isdigit() else None
    holders = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        process = os.path.join("/proc", pid)
        holds_port = holds_master = False
        try:
            descriptors = os.listdir(os.path.join(process, "fd"))
        except OSError:
            continue  # gone, or another user's
        for descriptor in descriptors:
            try:
                opened = os.readlink(os.path.join(process, "fd", descriptor))
            except OSError:
                continue
            holds_port = holds_port or opened == target
            holds_master = holds_master or (
                terminal is not None
                and opened in ("/dev/ptmx", "/dev/pts/ptmx")
                and _is_master_of(process, descriptor, terminal)
            )
        if holds_port and not holds_master:
            command = _attribute(os.path.join(process, "comm")) or "?"
            holders.append((command, int(pid)))
    return holders


def other_programs_on_port(serial, environ=os.environ):
    """ "tavrin (1234)", and further holders after a comma; "" when nobody else holds it."""
    node = meter_port(serial, environ)
    if node is None:
        return ""
    return ", ".join(f"{command} ({pid})" for command, pid in port_holders(node))
