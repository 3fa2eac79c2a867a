#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A window that reads the CLIPBOARD text each time the clipboard changes, as
remote-desktop viewers and virtual machine windows do, and prints one line
per read: the delay after the change in ms, then the text in hex."""
import os
import time

from Xlib import X, display
from Xlib.ext import xfixes

d = display.Display()
d.xfixes_query_version()
screen = d.screen()
window = screen.root.create_window(0, 0, 200, 100, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                   background_pixel=screen.white_pixel, event_mask=X.StructureNotifyMask)
window.set_wm_name("eager-reader")
window.change_property(d.intern_atom("_NET_WM_PID"), d.intern_atom("CARDINAL"), 32, [os.getpid()])
window.map()
clipboard = d.intern_atom("CLIPBOARD")
utf8 = d.intern_atom("UTF8_STRING")
prop = d.intern_atom("TALTROVE_EAGER")
d.xfixes_select_selection_input(window, clipboard, xfixes.XFixesSetSelectionOwnerNotifyMask)
d.flush()
print("ready", flush=True)

changed = 0.0
while True:
    event = d.next_event()
    if type(event).__name__ == "SetSelectionOwnerNotify":  # a per-display copy of the class
        owner = event.owner.id if hasattr(event.owner, "id") else event.owner
        if owner in (X.NONE, window.id):
            continue
        changed = time.monotonic()
        window.convert_selection(clipboard, utf8, prop, X.CurrentTime)
        d.flush()
    elif event.type == X.SelectionNotify and event.property != X.NONE:
        data = window.get_full_property(prop, X.AnyPropertyType)
        text = bytes(data.value) if data else b""
        print("%d %s" % ((time.monotonic() - changed) * 1000, text.hex()), flush=True)
        window.delete_property(prop)
        d.flush()
