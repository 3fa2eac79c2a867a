#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Pings a window the way a window manager does (_NET_WM_PING) every 50 ms
and measures how long its answers take.

usage: wm_ping.py WINDOW_ID
Prints "ready" once pinging; when its standard input closes, prints
"worst MS answered N" (a ping still unanswered counts for its age so far)
and exits.
"""
import os
import select
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

d = display.Display()
target = d.create_resource_object("window", int(sys.argv[1], 0))
root = d.screen().root
WM_PROTOCOLS = d.intern_atom("WM_PROTOCOLS")
PING = d.intern_atom("_NET_WM_PING")
# Answers go to the root window, as to a window manager (Qt sends them to
# those who select structure changes there).
root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
d.flush()

sent = {}  # stamp -> when
worst = 0.0
answered = 0
stamp = 1
print("ready", flush=True)
next_ping = time.monotonic()
while True:
    now = time.monotonic()
    if now >= next_ping:
        ev = event.ClientMessage(window=target, client_type=WM_PROTOCOLS,
                                 data=(32, [PING, stamp, target.id, 0, 0]))
        target.send_event(ev, event_mask=0)
        d.flush()
        sent[stamp] = now
        stamp += 1
        next_ping = now + 0.05
    while d.pending_events():
        ev = d.next_event()
        if ev.type == X.ClientMessage and ev.client_type == WM_PROTOCOLS:
            fmt, data = ev.data
            if data[0] == PING and data[1] in sent:
                worst = max(worst, time.monotonic() - sent.pop(data[1]))
                answered += 1
    readable, _, _ = select.select([d.fileno(), sys.stdin], [], [], 0.01)
    if sys.stdin in readable and not os.read(sys.stdin.fileno(), 4096):
        now = time.monotonic()
        for at in sent.values():
            worst = max(worst, now - at)
        print("worst %d answered %d" % (worst * 1000, answered), flush=True)
        sys.exit(0)
