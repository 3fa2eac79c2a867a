#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long the program takes to end after its exit command, with no
# clipboard manager and with each installed one, whether what exit sent is
# still on the clipboard 1 s later, and whether the keeper process that held
# it ends once another program takes the clipboard. Prints figures; not a test.
#
# Usage: scripts/xsession.sh bench/exit_timing.sh [BINARY] [RUNS] [MANAGERS...]
#    or: scripts/waysession.sh bench/exit_timing.sh [BINARY] [RUNS] [MANAGERS...]
#   BINARY    the program (default: the first build*/src/taltrove found)
#   RUNS      runs per clipboard manager (default 10)
#   MANAGERS  X11: none parcellite xfce4-clipman; Wayland: none clipman
#             (default: all installed)
# With EXIT_BY=close the window is closed by the window manager (Alt+F4 on
# X11, sway's kill on Wayland) instead, after the selection has reached the
# clipboard.
#
# On Wayland the exit keys go out in one wtype run (a menu opened from one
# virtual keyboard closes when it goes), which sends the last key no sooner
# than its two 300 ms pauses after it starts: the time is counted from there,
# so it errs on the long side.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-}"
if [ -z "$binary" ]; then
  for candidate in "$root"/build*/src/taltrove; do
    [ -x "$candidate" ] && { binary="$candidate"; break; }
  done
fi
[ -x "$binary" ] || { echo "no taltrove binary; pass its path" >&2; exit 2; }
runs="${2:-10}"
shift 2 2>/dev/null || shift $#
managers=("$@")
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  session=wayland
  known_managers=(clipman)
elif [ -n "${DISPLAY:-}" ]; then
  session=x11
  known_managers=(parcellite xfce4-clipman)
else
  echo "run inside scripts/xsession.sh or scripts/waysession.sh" >&2
  exit 2
fi
if ((${#managers[@]} == 0)); then
  managers=(none)
  for m in "${known_managers[@]}"; do command -v "$m" >/dev/null && managers+=("$m"); done
fi
exit_by="${EXIT_BY:-menu}"
scratch=$(mktemp -d)

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The window that owns the CLIPBOARD_MANAGER selection, or 0.
manager_owner() {
  /usr/bin/python3 - <<'PY' 2>/dev/null || echo unknown
from Xlib import display
d = display.Display()
print(d.get_selection_owner(d.intern_atom('CLIPBOARD_MANAGER')))
PY
}

manager_pid=""
start_manager() {
  case "$1" in
    none) return 0 ;;
    parcellite) parcellite -n >/dev/null 2>&1 & ;;
    xfce4-clipman) xfce4-clipman >"${TALTROVE_MANAGER_LOG:-/dev/null}" 2>&1 & ;;
    # As its manual has it: records every copy, and offers the last one again
    # once the program that made it has gone.
    clipman) wl-paste --type text --watch clipman store --histpath="$scratch/clipman.json" >/dev/null 2>&1 & ;;
    *) echo "unknown clipboard manager $1" >&2; exit 2 ;;
  esac
  manager_pid=$!
  # xfce4-clipman owns CLIPBOARD_MANAGER once it is up; parcellite owns
  # nothing and only polls. Give either time to settle.
  if [ "$1" = xfce4-clipman ]; then
    for _ in $(seq 50); do
      [ "$(manager_owner)" != "0" ] && break
      sleep 0.1
    done
  fi
  sleep 1
}
stop_manager() {
  [ -n "$manager_pid" ] && { kill "$manager_pid" 2>/dev/null || true; wait "$manager_pid" 2>/dev/null || true; }
  manager_pid=""
}
trap 'stop_manager; rm -rf "$scratch"' EXIT

# The clipboard's text as another program reads it; empty when nobody owns it.
clipboard() {
  if [ "$session" = wayland ]; then
    timeout 5 wl-paste --no-newline 2>/dev/null || true
  else
    timeout 5 xclip -selection clipboard -o 2>/dev/null || true
  fi
}
take_clipboard() {
  if [ "$session" = wayland ]; then wl-copy -- "$1"; else echo "$1" | xclip -selection clipboard -i; fi
}
display_entry() { if [ "$session" = wayland ]; then echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY"; else echo "DISPLAY=$DISPLAY"; fi; }

# Keeper processes talking to this X server (other sessions may run beside it).
keepers() {
  local comm pid
  for comm in /proc/[0-9]*/comm; do
    [ "$(cat "$comm" 2>/dev/null)" = taltrove-keeper ] || continue
    pid="${comm#/proc/}"
    pid="${pid%/comm}"
    grep -q ') Z ' "/proc/$pid/stat" 2>/dev/null && continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "$(display_entry)" && echo "$pid"
  done
  return 0
}

# The program's window, shown and focused: its X11 id, or its pid on Wayland;
# empty when it did not come.
show_window() {
  local pid="$1" window=""
  if [ "$session" = wayland ]; then
    for _ in $(seq 200); do
      swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $pid," && { window=$pid; break; }
      sleep 0.1
    done
  else
    # xdotool's search gives up on a window that vanishes while it looks
    # (the toolkit makes short-lived ones at start-up); look again.
    for _ in $(seq 200); do
      window=$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] && ! timeout 10 xdotool windowactivate --sync "$window" && window=""
  fi
  echo "$window"
}

window_shown() {
  if [ "$session" = wayland ]; then
    swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $1,"
  else
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
  fi
}

type_and_select() {
  if [ "$session" = wayland ]; then
    wtype -s 300 "$1"
    wtype -s 300 -M shift -k Home -m shift
  else
    xdotool type --delay 10 "$1"
    xdotool key --delay 30 shift+Home
  fi
}

# Ends the program the chosen way and prints when the command reached it (ms).
end_program() {
  local window="$1"
  if [ "$exit_by" = close ]; then
    now_ms
    if [ "$session" = wayland ]; then swaymsg "[pid=$window] kill" >/dev/null; else xdotool key alt+F4; fi
  elif [ "$session" = wayland ]; then
    echo $(($(now_ms) + 600))
    wtype -s 300 -M alt -k f -m alt -s 300 -k x >/dev/null 2>&1 &
  else
    xdotool key alt+f
    sleep 0.3
    now_ms
    xdotool key x
  fi
}

# One run: start the program, type a line, select it, exit by the menu keys
# (or close the window). Prints "<ms until the window is gone> <ms until the
# process ended> <kept: yes|no> <exit status> <keeper ended: yes|no>", both
# times counted from the key that ends it.
one_run() {
  local text="$1"
  "$binary" >/dev/null 2>&1 &
  local pid=$!
  local window
  window=$(show_window "$pid")
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "failed"
    return
  fi
  sleep 0.3
  type_and_select "$text"
  if [ "$exit_by" = close ]; then
    # No final send on close: wait for the tick to send the selection.
    for _ in $(seq 50); do [ "$(clipboard)" = "$text" ] && break; sleep 0.1; done
  fi
  # Straight after selecting otherwise: exit's own send puts the selection there.
  local t0 hidden ended
  t0=$(end_program "$window")
  local deadline=$((t0 + 20000))
  while window_shown "$window" && (($(now_ms) < deadline)); do sleep 0.005; done
  hidden=$(now_ms)
  while kill -0 "$pid" 2>/dev/null && (($(now_ms) < deadline)); do sleep 0.005; done
  ended=$(now_ms)
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "failed"
    return
  fi
  local rc=0
  wait "$pid" || rc=$?
  sleep 1
  local kept=no
  [ "$(clipboard)" = "$text" ] && kept=yes
  [ "$kept" = yes ] || echo "  lost \"$text\"; the clipboard holds \"$(clipboard)\"" >&2
  # Another program takes the clipboard: no keeper may stay behind.
  take_clipboard "taken"
  local keeper_ended=no
  for _ in $(seq 50); do [ -z "$(keepers)" ] && { keeper_ended=yes; break; }; sleep 0.1; done
  echo "$((hidden - t0)) $((ended - t0)) $kept $rc $keeper_ended"
}

stats() {  # min median mean max of the numbers given
  local sorted n sum=0 t
  sorted=($(printf '%s\n' "$@" | sort -n))
  n=${#sorted[@]}
  for t in "${sorted[@]}"; do sum=$((sum + t)); done
  printf '%6d %6d %6d %6d' "${sorted[0]}" "${sorted[$((n / 2))]}" "$((sum / n))" "${sorted[$((n - 1))]}"
}

printf 'session: %s, ended by: %s\n' "$session" "$exit_by"
printf '%-14s %4s | %-27s | %-27s | %s\n' "" "" "window gone after exit (ms)" "process ended after exit (ms)" ""
printf '%-14s %4s | %6s %6s %6s %6s | %6s %6s %6s %6s | %s %s\n' manager runs min median mean max min median mean max \
  text_kept keeper_ended
for manager in "${managers[@]}"; do
  hidden=()
  ended=()
  kept=0
  gone=0
  failed=0
  details=()
  for i in $(seq "$runs"); do
    # A fresh manager each run: xfce4-clipman quits by itself after a minute
    # without a system tray to sit in.
    start_manager "$manager"
    read -r h e ok rc kg < <(one_run "$exit_by run $i $manager")
    stop_manager
    [ "$h" = failed ] && { failed=$((failed + 1)); continue; }
    hidden+=("$h")
    ended+=("$e")
    details+=("$e/$ok")
    [ "$rc" = 0 ] || details+=("(exit status $rc)")
    [ "$ok" = yes ] && kept=$((kept + 1))
    [ "$kg" = yes ] && gone=$((gone + 1))
  done
  ((${#ended[@]})) || { echo "$manager: every run failed" >&2; continue; }
  printf '%-14s %4d | %s | %s | %9s %12s\n' "$manager" "${#ended[@]}" "$(stats "${hidden[@]}")" "$(stats "${ended[@]}")" \
    "$kept/${#ended[@]}" "$gone/${#ended[@]}"
  ((failed == 0)) || echo "  $manager: $failed run(s) failed (window not found or process did not end)" >&2
  echo "  $manager, per run (ms until ended/clipboard kept): ${details[*]}" >&2
done
