#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A program whose window is on one X connection and who reads the clipboard
on a second connection of the same process, as a spreadsheet does: each
Ctrl+V in its window reads the CLIPBOARD text on the second connection and
appends it to the file named by the first argument. Prints "ready" once its
window is up."""
import os
import sys

from Xlib import X, XK, display

path = sys.argv[1]

front = display.Display()
screen = front.screen()
window = screen.root.create_window(0, 0, 300, 100, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
                                   background_pixel=screen.white_pixel,
                                   event_mask=X.KeyPressMask | X.StructureNotifyMask)
window.set_wm_name("split-paster")
window.change_property(front.intern_atom("_NET_WM_PID"), front.intern_atom("CARDINAL"), 32, [os.getpid()])
window.map()
v = front.keysym_to_keycode(XK.string_to_keysym("v"))

reader = display.Display()
hidden = reader.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = reader.intern_atom("CLIPBOARD")
utf8 = reader.intern_atom("UTF8_STRING")
prop = reader.intern_atom("SPLIT_PASTER")
reader.flush()

while True:
    event = front.next_event()
    if event.type == X.MapNotify:
        print("ready", flush=True)
    if event.type != X.KeyPress or event.detail != v or not event.state & X.ControlMask:
        continue
    hidden.convert_selection(clipboard, utf8, prop, X.CurrentTime)
    reader.flush()
    while True:
        answer = reader.next_event()
        if answer.type == X.SelectionNotify:
            break
    text = b""
    if answer.property != X.NONE:
        data = hidden.get_full_property(prop, X.AnyPropertyType)
        text = bytes(data.value) if data else b""
        hidden.delete_property(prop)
        reader.flush()
    with open(path, "ab") as f:
        f.write(text)
