#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private headless GNOME compositor (Mutter, with its
# XWayland), then stops it. Usage: gnomesession.sh COMMAND [ARGS...]
# Mutter needs a session bus (it aborts without one) and runs as nobody when
# the tests run as root, with a runtime folder of its own. The command gets:
#   WAYLAND_DISPLAY  Mutter's socket, by its absolute path
#   DISPLAY, XAUTHORITY  its XWayland
#   TALTROVE_MUTTER_BUS  Mutter's session bus, for its remote-desktop keys
#   TALTROVE_AS_COMPOSITOR_USER  the prefix that runs a program as Mutter's
#     user (the bus takes no one else), empty when that is us
set -euo pipefail

runtime=$(mktemp -d)   # Mutter's own runtime folder
clientdir=$(mktemp -d) # the command's
cleanup() {
  if [ -n "${session_pid:-}" ]; then
    # Mutter stops its XWayland and removes its sockets on TERM; the bus goes with the session.
    mutter_pid=$(pgrep -P "$session_pid" -x mutter || true)
    [ -n "$mutter_pid" ] && kill "$mutter_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$session_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$session_pid" 2>/dev/null || true
    wait "$session_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime" "$clientdir"
}
trap cleanup EXIT

as_mutter=()
if [ "$(id -u)" -eq 0 ]; then
  # XWayland's sockets go into the shared X socket folder, which Mutter wants
  # writable by all with the sticky bit, as X servers leave it.
  [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
  chown nobody:nogroup "$runtime"
  as_mutter=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
: >"$clientdir/mutter.log" # read below before the background job may have opened it
"${as_mutter[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus-address"
    exec mutter --headless --wayland --virtual-monitor 1024x768 --wayland-display=wayland-taltrove' \
  >"$clientdir/mutter.log" 2>&1 &
session_pid=$!

display=""
for _ in $(seq 400); do
  display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$clientdir/mutter.log" | head -n1)
  auth=$(find "$runtime" -maxdepth 1 -name '.mutter-Xwaylandauth.*' 2>/dev/null | head -n1)
  [ -n "$display" ] && [ -n "$auth" ] && [ -S "$runtime/wayland-taltrove" ] && [ -s "$runtime/bus-address" ] && break
  kill -0 "$session_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ] || [ -z "${auth:-}" ] || [ ! -S "$runtime/wayland-taltrove" ]; then
  echo "mutter did not start" >&2
  cat "$clientdir/mutter.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$runtime/wayland-taltrove" DISPLAY="$display" XAUTHORITY="$auth" XDG_RUNTIME_DIR="$clientdir"
export TALTROVE_MUTTER_BUS
TALTROVE_MUTTER_BUS=$(cat "$runtime/bus-address")
export TALTROVE_AS_COMPOSITOR_USER="${as_mutter[*]}"
# XWayland starts on the first X client; wait until it answers.
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
echo "GNOME session: Mutter $(mutter --version | sed -n 's/^mutter //p' | head -n1), XWayland on $DISPLAY"

unset QT_QPA_PLATFORM
# The tests run the window in-process through XWayland, as the program
# chooses there itself.
export QT_QPA_PLATFORM=xcb
"$@"
