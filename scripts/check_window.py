# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts PROGRAM on $DISPLAY and checks that its main window comes up with
the window class the desktop entry names. Usage: check_window.py PROGRAM CLASS
Exits 0 when a viewable top-level window titled "Taltrove" with WM_CLASS
(CLASS, CLASS) appears within 20 s; prints what it found otherwise."""
import subprocess
import sys
import time

from Xlib import X, display

program, wanted = sys.argv[1], sys.argv[2]
proc = subprocess.Popen([program])
d = display.Display()
root = d.screen().root
NET_WM_NAME = d.intern_atom("_NET_WM_NAME")
UTF8 = d.intern_atom("UTF8_STRING")


def windows(w):
    yield w
    for child in w.query_tree().children:
        yield from windows(child)


def title(w):
    prop = w.get_full_property(NET_WM_NAME, UTF8)
    return prop.value.decode() if prop else None


seen = {}
found = None
deadline = time.monotonic() + 20
try:
    while found is None and time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit(f"{program} exited with {proc.returncode} before its window came up")
        for w in windows(root):
            try:
                cls = w.get_wm_class()
                if cls is None:
                    continue
                attrs = w.get_attributes()
                name = title(w)
            except Exception:  # the window went away while we looked
                continue
            viewable = attrs.map_state == X.IsViewable
            seen[w.id] = (cls, name, viewable)
            if name == "Taltrove" and viewable:
                found = (w, cls)
        time.sleep(0.1)
finally:
    proc.terminate()
    proc.wait(timeout=10)

if found is None:
    sys.exit(f"no viewable window titled Taltrove within 20 s; saw {list(seen.values())}")
window, cls = found
if cls != (wanted, wanted):
    sys.exit(f"window 0x{window.id:x} has WM_CLASS {cls}, want ({wanted!r}, {wanted!r})")
print(f"window 0x{window.id:x} is up: WM_CLASS {cls}, title Taltrove")
