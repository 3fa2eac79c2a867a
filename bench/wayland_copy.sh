#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What another program's large copy costs the program on Wayland (data
# control) with "見張り番" off: CPU time and resident memory, before and after
# the copy. Nothing of the copy should reach the program. (With the watch on
# the copy is collected: e2e_wayland shows that; menu keys sent by wtype to a
# headless sway proved too unreliable to turn the watch on from here.)
# Prints figures; not a test.
#
# Usage: bench/wayland_copy.sh [MEGABYTES] [BINARY...]
#   Each row runs in a headless sway of its own (scripts/waysession.sh).
#   MEGABYTES  size of the copied text (default 50)
#   BINARY     one row each (default: the first
#              build*/src/taltrove found); e.g. an older build beside a newer
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
megabytes=50
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  megabytes=$1
  shift
fi
binaries=("$@")
if ((${#binaries[@]} == 0)); then
  for candidate in "$root"/build*/src/taltrove; do
    [ -x "$candidate" ] && { binaries=("$candidate"); break; }
  done
fi
((${#binaries[@]} > 0)) || { echo "no taltrove binary; pass its path" >&2; exit 2; }

# Inside a session: one row, "--row BINARY", printed as one_run prints it.
row=()
if [ "${binaries[0]}" = --row ]; then
  row=("${binaries[1]}")
  [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${SWAYSOCK:-}" ] || { echo "--row runs inside scripts/waysession.sh" >&2; exit 2; }
fi

work=$(mktemp -d)
cleanup() {
  pkill -x wl-copy 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Printable lines, so the text is text whatever reads it.
((${#row[@]} == 0)) || head -c $((megabytes * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 76 >"$work/copy.txt"

# CPU seconds (user + system, all threads) and resident MiB of a process.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }
rss() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

window_of() {
  swaymsg -t get_tree | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(node):
    if node.get("pid") == pid and node.get("name") == "Taltrove":
        return True
    return any(walk(child) for child in node.get("nodes", []) + node.get("floating_nodes", []))
sys.exit(0 if walk(json.load(sys.stdin)) else 1)' "$1"
}

# Waits until the process's CPU time has not moved for a second (at most 60 s).
settle() {
  local pid="$1" last now
  last=$(cpu "$pid")
  for _ in $(seq 120); do
    sleep 0.5
    now=$(cpu "$pid")
    if [ "$now" = "$last" ]; then
      sleep 0.5
      [ "$(cpu "$pid")" = "$now" ] && return
    fi
    last=$now
  done
}

# One row: prints "<CPU s spent> <MiB grown> <MiB at the end>".
one_run() {
  local binary="$1" pid
  "$binary" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    window_of "$pid" && break
    sleep 0.1
  done
  if ! window_of "$pid"; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "failed - -"
    return
  fi
  sleep 2  # shown, focused, and the first tick has sent the empty line
  swaymsg workspace 2 >/dev/null  # the window is left
  sleep 1
  settle "$pid"
  local cpu0 rss0 cpu1 rss1
  cpu0=$(cpu "$pid")
  rss0=$(rss "$pid")
  wl-copy <"$work/copy.txt"
  sleep 2
  settle "$pid"
  cpu1=$(cpu "$pid")
  rss1=$(rss "$pid")
  pkill -x wl-copy 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c0="$cpu0" -v c1="$cpu1" -v r0="$rss0" -v r1="$rss1" 'BEGIN { printf "%.2f %d %d\n", c1 - c0, r1 - r0, r1 }'
}

if ((${#row[@]} > 0)); then
  one_run "${row[0]}"
  exit 0
fi

echo "another program copies ${megabytes} MB of text while the window is left, watch off (sway, data control)"
printf '%-8s%12s%12s%12s\n' "" "CPU s" "MiB grown" "MiB"
for i in "${!binaries[@]}"; do
  read -r s g t <<<"$(bash "$root/scripts/waysession.sh" bash "$0" "$megabytes" --row "$(realpath "${binaries[$i]}")" 2>/dev/null | tail -n1)"
  printf '%-8s%12s%12s%12s\n' "[$((i + 1))]" "$s" "$g" "$t"
done
for i in "${!binaries[@]}"; do echo "[$((i + 1))] ${binaries[$i]}"; done
echo "goal: no CPU and no memory for the copy (within noise)"
