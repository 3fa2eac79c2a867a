#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What another program's large copy costs the program on Wayland (data
# control), with "見張り番" off and on: CPU time and resident memory, before
# and after. With the watch off nothing of the copy should reach the program;
# with it on the text is collected into the box. Prints figures; not a test.
#
# Usage: scripts/waysession.sh bench/wayland_copy.sh [MEGABYTES] [BINARY...]
#   MEGABYTES  size of the copied text (default 50)
#   BINARY     one column each, side by side (default: the first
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
[ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${SWAYSOCK:-}" ] || { echo "run inside scripts/waysession.sh" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
  pkill -x wl-copy 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Printable lines, so the text is text whatever reads it.
head -c $((megabytes * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 76 >"$work/copy.txt"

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
  local binary="$1" option="$2" pid
  swaymsg workspace 1 >/dev/null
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
  sleep 1  # the first tick sends the empty line: the clipboard connection is up
  if [ "$option" = on ]; then
    # 設定(&R), its first item. One wtype: its keyboard leaving closes the menu.
    wtype -M alt r -m alt -s 500 -k Return
    sleep 0.5
  fi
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

declare -A spent grown total
for binary in "${binaries[@]}"; do
  for option in off on; do
    read -r s g t <<<"$(one_run "$binary" "$option")"
    spent["$binary,$option"]=$s
    grown["$binary,$option"]=$g
    total["$binary,$option"]=$t
  done
done

echo "another program copies ${megabytes} MB of text while the window is left (sway, data control)"
printf '%-22s' ""
for i in "${!binaries[@]}"; do printf '%34s' "[$((i + 1))] CPU s / MiB grown / MiB"; done
echo
for option in off on; do
  printf '%-22s' "watch $option"
  for binary in "${binaries[@]}"; do
    printf '%34s' "${spent[$binary,$option]} / ${grown[$binary,$option]} / ${total[$binary,$option]}"
  done
  echo
done
for i in "${!binaries[@]}"; do echo "[$((i + 1))] ${binaries[$i]}"; done
echo "goal with the watch off: no CPU and no memory for the copy (within noise)"
