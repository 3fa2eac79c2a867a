#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A CLIPBOARD owner that misbehaves on purpose.

usage: clipboard_owner.py MODE [ARG]
  slow SECONDS   answers every request SECONDS late
  silent         answers TARGETS, never the text
  dies           answers TARGETS, then exits
  dies-incr      starts a 4 MB INCR transfer, exits after the first chunk
  big MEGABYTES  holds that much text (INCR) and keeps it
  churn COUNT    COUNT texts ("c0000", "c0001", ...), a new one every 20 ms, then keeps the last
  churn-read COUNT  as churn, but each text stays until it was read once
  secret         a text marked x-kde-passwordManagerHint = secret
  hint-other     a text marked x-kde-passwordManagerHint = public
  hint-silent    lists x-kde-passwordManagerHint, never answers it, serves the text
  text TEXT      an ordinary owner of TEXT
  string TEXT    TEXT as STRING (Latin-1) only
  utf8-and-string TEXT  TEXT as UTF8_STRING and as STRING, the Latin-1 form
                 with "?" for what Latin-1 lacks (listed first, as older
                 programs do)

Prints "owner" once it owns the selection, "asked TARGET" for each request it
receives and "served N" for the N-th text transfer it completes.
"""
import os
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

mode = sys.argv[1]
arg = sys.argv[2] if len(sys.argv) > 2 else ""

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
CLIPBOARD = d.intern_atom("CLIPBOARD")
TARGETS = d.intern_atom("TARGETS")
UTF8 = d.intern_atom("UTF8_STRING")
STRING = Xatom.STRING
INCR = d.intern_atom("INCR")
HINT = d.intern_atom("x-kde-passwordManagerHint")
CHUNK = 64 * 1024  # well inside the core protocol's request size

# The argument's bytes as the test passed them, whatever the locale.
arg_text = os.fsencode(arg).decode("utf-8")
text = {"secret": b"hunter2", "hint-silent": b"hunter3", "hint-other": b"hunter4", "text": arg_text.encode("utf-8")}.get(mode, b"held by a test owner")
# The forms the text is offered in, in the order TARGETS lists them.
forms = {"string": [STRING], "utf8-and-string": [STRING, UTF8]}.get(mode, [UTF8])
latin1 = arg_text.encode("latin-1", "replace")
if mode in ("string", "utf8-and-string"):
    text = arg_text.encode("utf-8")
if mode == "big":  # lines of 64 bytes, numbered so a lost or doubled chunk shows
    text = b"".join(b"%07d " % i + b"x" * 55 + b"\n" for i in range(int(float(arg) * 16384)))
if mode == "dies-incr":
    text = b"x" * (4 * 1024 * 1024)
served = 0
served_current = False  # the text now held was transferred at least once
names = {}  # atom -> name, for the requests it reports
incr = {}  # (requestor, property) -> [requestor, offset of the bytes still to send]


def own():
    window.set_selection_owner(CLIPBOARD, X.CurrentTime)
    d.flush()


def notify(req, prop):
    ev = event.SelectionNotify(time=req.time, requestor=req.requestor, selection=req.selection,
                               target=req.target, property=prop)
    req.requestor.send_event(ev)
    d.flush()


def report(req):
    if req.target not in names:
        names[req.target] = d.get_atom_name(req.target)
    print("asked", names[req.target], flush=True)


def answer(req):
    global served, served_current
    prop = req.property or req.target
    if req.target == TARGETS:
        targets = [TARGETS] + forms + ([HINT] if mode in ("secret", "hint-silent", "hint-other") else [])
        req.requestor.change_property(prop, Xatom.ATOM, 32, targets)
        notify(req, prop)
        if mode == "dies":
            d.sync()
            sys.exit(0)
        return
    if req.target == HINT and mode == "hint-silent":
        return
    if req.target == HINT and mode in ("secret", "hint-other"):
        req.requestor.change_property(prop, Xatom.STRING, 8, b"secret" if mode == "secret" else b"public")
        notify(req, prop)
        return
    if req.target not in forms:
        notify(req, X.NONE)
        return
    if mode == "silent":
        return
    if req.target == STRING:
        req.requestor.change_property(prop, STRING, 8, latin1)
        notify(req, prop)
        served += 1
        print("served", served, flush=True)
        return
    if len(text) > CHUNK:
        req.requestor.change_attributes(event_mask=X.PropertyChangeMask)
        req.requestor.change_property(prop, INCR, 32, [len(text)])
        incr[(req.requestor.id, prop)] = [req.requestor, 0]
        notify(req, prop)
        return
    req.requestor.change_property(prop, UTF8, 8, text)
    notify(req, prop)
    served += 1
    served_current = True
    print("served", served, flush=True)


def next_chunk(ev):
    global served
    key = (ev.window.id, ev.atom)
    if ev.state != X.PropertyDelete or key not in incr:
        return
    requestor, offset = incr[key]
    # An offset, not the rest sliced off: a copy of hundreds of MB per chunk would crawl.
    chunk = text[offset:offset + CHUNK]
    requestor.change_property(ev.atom, UTF8, 8, chunk)
    d.flush()
    if mode == "dies-incr":
        d.sync()
        sys.exit(0)
    if chunk:
        incr[key][1] = offset + len(chunk)
    else:
        del incr[key]
        served += 1
        print("served", served, flush=True)


own()
d.sync()
print("owner", flush=True)
pending = []  # (due, request) for the slow owner
churning = mode in ("churn", "churn-read")
# "c0000" is owned above; the rest follow.
churn_left = int(arg) - 1 if churning else 0
churn_index = 1
next_change = time.monotonic() + 0.02
if churning:
    text = b"c0000"
while True:
    now = time.monotonic()
    if churn_left and now >= next_change and (served_current or mode != "churn-read"):
        text = b"c%04d" % churn_index
        churn_index += 1
        churn_left -= 1
        # Held 20 ms at least; a plain churn catches up when it fell behind.
        next_change = now + 0.02 if mode == "churn-read" else next_change + 0.02
        served_current = False
        own()
    while pending and pending[0][0] <= now:
        answer(pending.pop(0)[1])
    while d.pending_events():
        ev = d.next_event()
        if ev.type == X.SelectionRequest:
            report(ev)
            if mode == "slow":
                pending.append((time.monotonic() + float(arg), ev))
            else:
                answer(ev)
        elif ev.type == X.PropertyNotify:
            next_chunk(ev)
        elif ev.type == X.SelectionClear and not churning:
            sys.exit(0)
    time.sleep(0.001)
