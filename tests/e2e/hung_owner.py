#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the CLIPBOARD selection and never answers a request for it: the
clipboard owner that hangs. Prints "owner" once it owns the selection."""
import time

from Xlib import X, display

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
window.set_selection_owner(d.intern_atom("CLIPBOARD"), X.CurrentTime)
d.sync()
print("owner", flush=True)
while True:
    time.sleep(3600)  # requests pile up unread
