#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys for a headless Mutter, through its remote-desktop interface.

Its seat has no keyboard until a remote-desktop session has sent a key (and
wl-copy, wl-paste need one), and the keys stop when the session's creator
leaves the bus: this process keeps it open.
Prints "ready" once started, then reads lines of numeric keysyms: presses
them in order, releases them in reverse order, and prints "ok".
"""
import sys

import dbus

bus = dbus.SessionBus()
NAME = "org.gnome.Mutter.RemoteDesktop"
desktop = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/RemoteDesktop"), NAME)
session = dbus.Interface(bus.get_object(NAME, desktop.CreateSession()), NAME + ".Session")
session.Start()
SHIFT = dbus.UInt32(0xffe1)
session.NotifyKeyboardKeysym(SHIFT, True)
session.NotifyKeyboardKeysym(SHIFT, False)
print("ready", flush=True)
for line in sys.stdin:
    keysyms = [dbus.UInt32(int(k, 0)) for k in line.split()]
    for k in keysyms:
        session.NotifyKeyboardKeysym(k, True)
    for k in reversed(keysyms):
        session.NotifyKeyboardKeysym(k, False)
    print("ok", flush=True)
session.Stop()
