#!/usr/bin/python3
# A stand-in for the desktop's settings portal on a test's private session bus:
#   settings-portal.py <color-scheme> [<interface version>]
# It answers org.freedesktop.appearance's color-scheme through ReadOne (version 2 and later, the
# value in one variant) and Read (the value in two), and sets a new value, emitting
# SettingChanged, when com.dovrel.Test.SettingsPortal.Set(u) is called.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "com.dovrel.Test.SettingsPortal"
NAMESPACE, KEY = "org.freedesktop.appearance", "color-scheme"

scheme = int(sys.argv[1])
version = int(sys.argv[2]) if len(sys.argv) > 2 else 2


def checked(namespace, key):
    if (namespace, key) != (NAMESPACE, KEY):
        raise dbus.exceptions.DBusException(
            "no such setting", name="org.freedesktop.portal.Error.NotFound")


class Settings(dbus.service.Object):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        checked(namespace, key)
        return dbus.UInt32(scheme, variant_level=2)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        return {NAMESPACE: {KEY: dbus.UInt32(scheme)}}

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def Set(self, value):
        global scheme
        scheme = int(value)
        self.SettingChanged(NAMESPACE, KEY, dbus.UInt32(scheme, variant_level=1))


class SettingsWithReadOne(Settings):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        checked(namespace, key)
        return dbus.UInt32(scheme, variant_level=1)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = (SettingsWithReadOne if version >= 2 else Settings)(
    bus, "/org/freedesktop/portal/desktop")
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
GLib.MainLoop().run()
