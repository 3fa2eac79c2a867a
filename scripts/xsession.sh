#!/usr/bin/env bash
# Runs a command inside a private X server (Xvfb) with the openbox window
# manager, then stops both. Usage: xsession.sh COMMAND [ARGS...]
# The display number, screen size and dpi can be set with TALTROVE_XVFB_*.
set -euo pipefail

screen=${TALTROVE_XVFB_SCREEN:-1920x1080x24}
dpi=${TALTROVE_XVFB_DPI:-96}
display_number=${TALTROVE_XVFB_DISPLAY:-}
if [ -z "$display_number" ]; then
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display_number=$n; break; }
  done
fi

runtime=$(mktemp -d)
Xvfb ":$display_number" -screen 0 "$screen" -dpi "$dpi" -noreset -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }

export XDG_RUNTIME_DIR="$runtime"
openbox --sm-disable >"$runtime/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done

unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
"$@"
