#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How often the program wakes up while it sits idle behind another window,
# with "貼り付けたら次の行へ" off and on. Prints figures; not a test.
#
# Usage: scripts/xsession.sh bench/wakeups.sh [SECONDS] [BINARY...]
#   SECONDS  idle time measured per row (default 10)
#   BINARY   one column each, side by side (default: the first
#            build*/src/taltrove found); e.g. an older build beside a newer
#
# A wake-up is a context switch of any of the program's threads, voluntary
# (it slept until a timer or an event) or not, as /proc/PID/task/*/status
# counts them: no privileges needed, and nothing attaches to the process.
# The 100 ms tick alone makes 10 a second on the main thread.
#
# Each run types two lines, puts the caret on the first, turns the option on
# by the menu keys (or leaves it off), activates another window and has xclip
# paste once: with the option on the second line is on the clipboard then,
# else still the first (printed, to show the option took). Then it idles and
# counts.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=10
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
binaries=("$@")
if ((${#binaries[@]} == 0)); then
  for candidate in "$root"/build*/src/taltrove; do
    [ -x "$candidate" ] && { binaries=("$candidate"); break; }
  done
fi
((${#binaries[@]} > 0)) || { echo "no taltrove binary; pass its path" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "run inside scripts/xsession.sh" >&2; exit 2; }

clipboard() { timeout 2 xclip -o -selection clipboard 2>/dev/null || true; }

# Context switches of all threads, and of the main thread alone.
switches() {
  local pid="$1" all=0 main=0 task n
  for task in /proc/"$pid"/task/*; do
    n=$(awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }' "$task/status" 2>/dev/null || echo 0)
    all=$((all + n))
    [ "${task##*/}" = "$pid" ] && main=$n
  done
  echo "$all $main"
}

other_window=""
other_pid=""
cleanup() {
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
xlogo -geometry 200x200+900+600 -title wakeups-other >/dev/null 2>&1 &
other_pid=$!
other_window=$(timeout 10 xdotool search --sync --name '^wakeups-other$' | head -n1)

# One row: prints "<all threads per s> <main thread per s> <line on the clipboard after the paste>".
one_run() {
  local binary="$1" option="$2" pid window=""
  "$binary" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    window=$(timeout 5 xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ] || ! timeout 10 xdotool windowactivate --sync "$window"; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "failed - -"
    return
  fi
  sleep 0.5
  xdotool type --delay 20 "first"
  xdotool key Return
  xdotool type --delay 20 "second"
  xdotool key ctrl+Home
  if [ "$option" = on ]; then
    # 設定(&R): the sixth item, after the width submenu.
    xdotool key alt+r
    sleep 0.3
    xdotool key --delay 50 Down Down Down Down Down Return
  fi
  sleep 0.5
  timeout 10 xdotool windowactivate --sync "$other_window"
  sleep 0.5
  clipboard >/dev/null  # a paste elsewhere
  sleep 0.5
  local got
  got=$(clipboard | tr -d '\r\n')
  sleep 1
  local before after
  read -r -a before <<<"$(switches "$pid")"
  sleep "$seconds"
  read -r -a after <<<"$(switches "$pid")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$((after[0] - before[0]))" -v m="$((after[1] - before[1]))" -v s="$seconds" -v clip="${got:-(none)}" \
    'BEGIN { printf "%.1f %.1f %s\n", a / s, m / s, clip }'
}

declare -A all main clip
for binary in "${binaries[@]}"; do
  for option in off on; do
    read -r a m c <<<"$(one_run "$binary" "$option")"
    all["$binary,$option"]=$a
    main["$binary,$option"]=$m
    clip["$binary,$option"]=$c
  done
done

echo "wake-ups per second, idle ${seconds} s behind another window (context switches, /proc/PID/task/*/status)"
printf '%-34s' ""
for i in "${!binaries[@]}"; do printf '%28s' "[$((i + 1))] all / main thread"; done
echo
for option in off on; do
  printf '%-34s' "option $option"
  for binary in "${binaries[@]}"; do
    printf '%28s' "${all[$binary,$option]} / ${main[$binary,$option]}"
  done
  echo
done
printf '%-34s' "ratio on / off (all threads)"
for binary in "${binaries[@]}"; do
  printf '%28s' "$(awk -v n="${all[$binary,on]}" -v d="${all[$binary,off]}" 'BEGIN { if (d > 0) printf "%.2f", n / d; else print "-" }')"
done
echo
printf '%-34s' "clipboard after a paste (on / off)"
for binary in "${binaries[@]}"; do printf '%28s' "${clip[$binary,on]} / ${clip[$binary,off]}"; done
echo
if ((${#binaries[@]} > 1)); then
  printf '%-34s' "option on, [n] / [1] (all threads)"
  for binary in "${binaries[@]}"; do
    printf '%28s' "$(awk -v n="${all[$binary,on]}" -v d="${all[${binaries[0]},on]}" 'BEGIN { if (d > 0) printf "%.2f", n / d; else print "-" }')"
  done
  echo
fi
for i in "${!binaries[@]}"; do echo "[$((i + 1))] ${binaries[$i]}"; done
echo "goal with the option on: at most 12 a second (the tick's 10 and a little)"
