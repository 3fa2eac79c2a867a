#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time and resident memory of the program beside a minimal Qt window.

Runs inside scripts/xsession.sh. Each run starts the process, waits until its
window is mapped and painted (its pixels are no longer one flat colour), and
reads VmRSS once the window has been idle for a moment. The two programs are
measured alternately in the same X server, and the medians are compared.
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


def measure(binary, title):
    d = display.Display()
    start = time.perf_counter()
    proc = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
    measure(program, "Taltrove")  # warm the file cache for both
    measure(minimal, "Minimal")
    results = {"Taltrove": [], "Minimal": []}
    for _ in range(runs):
        results["Taltrove"].append(measure(program, "Taltrove"))
        results["Minimal"].append(measure(minimal, "Minimal"))
    med = {k: (statistics.median(t for t, _ in v), statistics.median(r for _, r in v)) for k, v in results.items()}
    print(f"{'':10} {'start to painted (ms)':>22} {'resident (MB)':>14}   ({runs} runs each, medians)")
    for k in ("Taltrove", "Minimal"):
        print(f"{k:10} {med[k][0]:22.1f} {med[k][1]:14.1f}")
    print(f"{'ratio':10} {med['Taltrove'][0] / med['Minimal'][0]:22.2f} {med['Taltrove'][1] / med['Minimal'][1]:14.2f}"
          "   (goal: <= 1.2 on both)")


if __name__ == "__main__":
    main()
