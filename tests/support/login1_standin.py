#!/ usr / bin / env python3
"""A stand-in for logind's Manager on a private bus: answers Inhibit and reports on standard output, one line
each, every call ("inhibit|what|who|why|mode", or "refused|..." with --refuse) and the release of every lock
it handed out ("released", once the last copy of the lock's descriptor is closed)."""
import os
import sys

import dbus
import dbus.exceptions
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.stdout.reconfigure(encoding="utf-8")


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def on_release(fd, condition):
#The write end went with the last holder : the read end sees end of file.
    if os.read(fd, 1) == b"":
        emit("released")
        os.close(fd)
        return False
    return True


class Manager(dbus.service.Object):
    def __init__(self, bus, refuse):
        super().__init__(bus, "/org/freedesktop/login1")
        self.refuse = refuse

    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        fields = "|".join([what, who, why, mode])
        if self.refuse:
            emit("refused|" + fields)
            raise dbus.exceptions.DBusException("denied", name="org.freedesktop.DBus.Error.AccessDenied")
        read_end, write_end = os.pipe()
        GLib.io_add_watch(read_end, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, on_release)
        emit("inhibit|" + fields)
#UnixFd keeps a copy of its own, which goes once the reply is sent.
        lock = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return lock


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    manager = Manager(bus, "--refuse" in sys.argv)
    emit("ready")
    GLib.MainLoop().run()
    del name, manager


main()
