#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time and resident memory of the program beside a minimal Qt window.

Runs inside scripts/xsession.sh. Each run starts the process, waits until its
window is mapped and painted (its pixels are no longer one flat colour), and
reads VmRSS once the window has been idle for a moment. The two programs are
measured alternately in the same X server, and the medians are compared.

With a third argument naming a compositor that offers no data control, the
program is also started as in such a Wayland session (WAYLAND_DISPLAY set, no
QT_QPA_PLATFORM): it looks at the compositor's globals, then opens its window
through X11, so the row beside the plain X11 one shows what the look costs.
"""
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display


def find_window(d, pid_title):
    root = d.screen().root
    stack = [root]
    while stack:
        w = stack.pop()
        try:
            name = w.get_wm_name()
            attrs = w.get_attributes()
            children = w.query_tree().children
        except Exception:
            continue
        if name == pid_title and attrs.map_state == X.IsViewable:
            return w
        stack.extend(children)
    return None


def painted(w):
    try:
        g = w.get_geometry()
        img = w.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
    except Exception:  # being reparented or resized right now
        return False
    data = img.data
    return len(set(data[i:i + 4] for i in range(0, len(data), 4 * 7))) > 1


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def measure(binary, title, env=None):
    d = display.Display()
    start = time.perf_counter()
    proc = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        w = None
        while time.perf_counter() - start < 20:
            w = find_window(d, title)
            if w is not None and painted(w):
                break
            time.sleep(0.001)
        else:
            raise RuntimeError(f"{title} did not show a painted window")
        elapsed = (time.perf_counter() - start) * 1000
        time.sleep(1.0)
        rss = rss_kb(proc.pid) / 1024
        return elapsed, rss
    finally:
        proc.terminate()
        proc.wait()
        d.close()


def main():
    program, minimal = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    compositor = sys.argv[4] if len(sys.argv) > 4 else None
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    kinds = {"Taltrove": (program, "Taltrove", env), "Minimal": (minimal, "Minimal", env)}
    server = None
    if compositor:
        runtime = os.environ.get("XDG_RUNTIME_DIR") or "/tmp"
        server = subprocess.Popen([compositor], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  env=dict(env, XDG_RUNTIME_DIR=runtime))
        socket = os.path.join(runtime, server.stdout.readline().decode().strip())
        kinds["Wayland+X11"] = (program, "Taltrove", dict(env, WAYLAND_DISPLAY=socket))
    try:
        for binary, title, e in kinds.values():
            measure(binary, title, e)  # warm the file cache
        results = {k: [] for k in kinds}
        for _ in range(runs):
            for k, (binary, title, e) in kinds.items():
                results[k].append(measure(binary, title, e))
    finally:
        if server:
            server.stdin.close()
            server.wait()
    med = {k: (statistics.median(t for t, _ in v), statistics.median(r for _, r in v)) for k, v in results.items()}
    print(f"{'':12} {'start to painted (ms)':>22} {'resident (MB)':>14}   ({runs} runs each, medians)")
    for k in kinds:
        print(f"{k:12} {med[k][0]:22.1f} {med[k][1]:14.1f}")
    print(f"{'ratio':12} {med['Taltrove'][0] / med['Minimal'][0]:22.2f} {med['Taltrove'][1] / med['Minimal'][1]:14.2f}"
          "   (Taltrove / Minimal; goal: <= 1.2 on both)")
    if compositor:
        print(f"{'look':12} {med['Wayland+X11'][0] - med['Taltrove'][0]:+22.1f} "
              f"{med['Wayland+X11'][1] - med['Taltrove'][1]:+14.1f}"
              "   (Wayland session without data control, less X11 session)")

if __name__ == "__main__":
    main()
