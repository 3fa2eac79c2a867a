#!/usr/bin/env bash
# How long the program takes to end after its exit command, with no
# clipboard manager and with each installed one, whether what exit sent is
# still on the clipboard 1 s later, and whether the keeper process that held
# it ends once another program takes the clipboard. Prints figures; not a test.
#
# Usage: scripts/xsession.sh bench/exit_timing.sh [BINARY] [RUNS] [MANAGERS...]
#   BINARY    the program (default: the first build*/src/taltrove found)
#   RUNS      runs per clipboard manager (default 10)
#   MANAGERS  any of: none parcellite xfce4-clipman (default: all installed)
# With EXIT_BY=close the window is closed by the window manager (Alt+F4)
# instead, after the selection has reached the clipboard.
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
if ((${#managers[@]} == 0)); then
  managers=(none)
  for m in parcellite xfce4-clipman; do command -v "$m" >/dev/null && managers+=("$m"); done
fi
[ -n "${DISPLAY:-}" ] || { echo "run inside scripts/xsession.sh" >&2; exit 2; }
exit_by="${EXIT_BY:-menu}"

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
trap stop_manager EXIT

# The clipboard's text as another program reads it; empty when nobody owns it.
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; }

# Keeper processes talking to this X server (other sessions may run beside it).
keepers() {
  local comm pid
  for comm in /proc/[0-9]*/comm; do
    [ "$(cat "$comm" 2>/dev/null)" = taltrove-keeper ] || continue
    pid="${comm#/proc/}"
    pid="${pid%/comm}"
    grep -q ') Z ' "/proc/$pid/stat" 2>/dev/null && continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
  return 0
}

# One run: start the program, type a line, select it, exit by the menu keys
# (or close the window). Prints "<ms until the window is gone> <ms until the
# process ended> <kept: yes|no> <exit status> <keeper ended: yes|no>", both
# times counted from the key that ends it.
one_run() {
  local text="$1"
  "$binary" >/dev/null 2>&1 &
  local pid=$!
  # xdotool's search gives up on a window that vanishes while it looks
  # (the toolkit makes short-lived ones at start-up); look again.
  local window=""
  for _ in $(seq 200); do
    window=$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ] || ! timeout 10 xdotool windowactivate --sync "$window"; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "failed"
    return
  fi
  sleep 0.3
  xdotool type --delay 10 "$text"
  xdotool key --delay 30 shift+Home
  local t0 hidden ended
  if [ "$exit_by" = close ]; then
    # No final send on close: wait for the tick to send the selection.
    for _ in $(seq 50); do [ "$(clipboard)" = "$text" ] && break; sleep 0.1; done
    t0=$(now_ms)
    xdotool key alt+F4
  else
    # Straight after selecting: exit's own send puts the selection there.
    xdotool key alt+f
    sleep 0.3
    t0=$(now_ms)
    xdotool key x
  fi
  local deadline=$((t0 + 20000))
  while xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && (($(now_ms) < deadline)); do sleep 0.005; done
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
  echo "taken" | xclip -selection clipboard -i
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

printf 'ended by: %s\n' "$exit_by"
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
