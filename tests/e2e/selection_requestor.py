#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Asks the CLIPBOARD owner for its text the way some requestors do.

stall     asks for UTF8_STRING, prints the type of the answer ("INCR" for a
          long text) and then never takes a piece: the requestor that stalls.
multiple  asks for UTF8_STRING and image/png in one MULTIPLE request, as
          clipboard managers do, and prints one line per pair: the target,
          then the answer's type and bytes in hex, or "refused"."""
import sys
import time

from Xlib import X, Xatom, display

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
clipboard = d.intern_atom("CLIPBOARD")
utf8 = d.intern_atom("UTF8_STRING")
prop = d.intern_atom("TALTROVE_TEST")


def wait_notify():
    while True:
        event = d.next_event()
        if event.type == X.SelectionNotify:
            return event


if sys.argv[1] == "stall":
    window.convert_selection(clipboard, utf8, prop, X.CurrentTime)
    event = wait_notify()
    if event.property == X.NONE:
        print("refused", flush=True)
    else:
        answer = window.get_property(prop, X.AnyPropertyType, 0, 0)
        print(d.get_atom_name(answer.property_type), flush=True)
    while True:
        time.sleep(3600)

targets = [utf8, d.intern_atom("image/png")]
pairs = []
for i, target in enumerate(targets):
    pairs += [target, d.intern_atom("TALTROVE_PART%d" % i)]
window.change_property(prop, d.intern_atom("ATOM_PAIR"), 32, pairs)
window.convert_selection(clipboard, d.intern_atom("MULTIPLE"), prop, X.CurrentTime)
event = wait_notify()
if event.property == X.NONE:
    print("refused")
    sys.exit(0)
answered = window.get_property(prop, d.intern_atom("ATOM_PAIR"), 0, 1024).value
for i in range(0, len(answered), 2):
    name = d.get_atom_name(answered[i])
    if answered[i + 1] == X.NONE:
        print(name, "refused")
        continue
    part = window.get_property(answered[i + 1], X.AnyPropertyType, 0, 1 << 20)
    print(name, d.get_atom_name(part.property_type), bytes(part.value).hex())
