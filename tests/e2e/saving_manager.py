#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A clipboard manager that takes part in the CLIPBOARD_MANAGER hand-over.

Owns CLIPBOARD_MANAGER and prints "manager". On a SAVE_TARGETS request it
copies the clipboard owner's UTF8_STRING, answers and prints "answered";
with "refuse" it answers that nothing was saved. Once the owner has gone it takes the
clipboard and serves the copy (UTF8_STRING only)."""
import sys
import time

from Xlib import X, display
from Xlib.protocol.event import SelectionNotify

saves = sys.argv[1:] != ["refuse"]
d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = d.intern_atom("CLIPBOARD")
utf8 = d.intern_atom("UTF8_STRING")
copy_prop = d.intern_atom("TALTROVE_COPY")
window.set_selection_owner(d.intern_atom("CLIPBOARD_MANAGER"), X.CurrentTime)
d.sync()
print("manager", flush=True)


def answer(request, property):
    request.requestor.send_event(SelectionNotify(
        time=request.time, requestor=request.requestor, selection=request.selection, target=request.target,
        property=property), X.NoEventMask)
    d.flush()


saved = None
while True:
    event = d.next_event()
    if event.type == X.SelectionRequest and event.selection != clipboard:
        # SAVE_TARGETS: fetch the text from the clipboard's owner, then answer.
        property = X.NONE
        if saves:
            window.convert_selection(clipboard, utf8, copy_prop, X.CurrentTime)
            while True:
                reply = d.next_event()
                if reply.type == X.SelectionNotify:
                    break
            if reply.property != X.NONE:
                saved = bytes(window.get_property(copy_prop, X.AnyPropertyType, 0, 1 << 20).value)
                property = event.property
        answer(event, property)
        print("answered", flush=True)
        if saved is None:
            continue
        # Take over once the owner has gone.
        while d.get_selection_owner(clipboard) != X.NONE:
            d.sync()
            time.sleep(0.01)
        window.set_selection_owner(clipboard, X.CurrentTime)
        d.sync()
    elif event.type == X.SelectionRequest:
        property = X.NONE
        if saved is not None and event.target == utf8:
            event.requestor.change_property(event.property, utf8, 8, saved)
            property = event.property
        answer(event, property)
