#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private headless KDE compositor (KWin, virtual
# back end, no XWayland), then stops it. Usage: kdesession.sh COMMAND [ARGS...]
# TALTROVE_KWIN_SCALE=F starts its output at scale F.
# The installed kwin_wayland carries a file capability a container may not
# grant, so a copy runs, under the same name (its platform plugin checks it).
# It is never started with --xwayland here: that would remove other X
# servers' sockets from the shared X socket folder.
# KWin runs as nobody when the tests run as root, in a session bus of its own.
# The command gets WAYLAND_DISPLAY (the socket's absolute path), and for KWin
# scripts TALTROVE_KWIN_BUS, TALTROVE_KWIN_LOG, TALTROVE_KWIN_SCRIPTS (a folder
# KWin reads) and TALTROVE_AS_COMPOSITOR_USER (the prefix that runs a program
# as KWin's user, whose bus takes no one else; empty when that is us).
set -euo pipefail

bindir=$(mktemp -d)    # the copy of kwin_wayland
runtime=$(mktemp -d)   # KWin's own runtime folder
clientdir=$(mktemp -d) # the command's
cleanup() {
  if [ -n "${session_pid:-}" ]; then
    kwin_pid=$(pgrep -P "$session_pid" -x kwin_wayland || true)
    [ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$session_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$session_pid" 2>/dev/null || true
    wait "$session_pid" 2>/dev/null || true
  fi
  rm -rf "$bindir" "$runtime" "$clientdir"
}
trap cleanup EXIT

cp /usr/bin/kwin_wayland "$bindir/kwin_wayland"
chmod 755 "$bindir"
mkdir "$runtime/scripts"
scale=()
if [ -n "${TALTROVE_KWIN_SCALE:-}" ]; then
  scale=(--scale "$TALTROVE_KWIN_SCALE")
  # KWin 6 takes an output's scale from its own settings, and with none there
  # from the output's physical size (1 for a virtual one), over --scale.
  mkdir "$runtime/.config"
  cat >"$runtime/.config/kwinoutputconfig.json" <<JSON
[
  {"name": "outputs", "data": [{"connectorName": "Virtual-0", "scale": $TALTROVE_KWIN_SCALE}]},
  {"name": "setups", "data": [{"lidClosed": false,
    "outputs": [{"enabled": true, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]}
]
JSON
fi
as_kwin=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$runtime"
  as_kwin=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
# QPainter compositing: no GL emulated on the processor.
"${as_kwin[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" KWIN_COMPOSE=Q \
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
  dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus-address"; exec "$0" "$@"' \
  "$bindir/kwin_wayland" --virtual --width 1024 --height 768 "${scale[@]}" --socket wayland-taltrove \
  --no-lockscreen --no-global-shortcuts >"$clientdir/kwin.log" 2>&1 &
session_pid=$!

for _ in $(seq 400); do
  [ -S "$runtime/wayland-taltrove" ] && [ -s "$runtime/bus-address" ] && break
  kill -0 "$session_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$runtime/wayland-taltrove" ] || [ ! -s "$runtime/bus-address" ]; then
  echo "kwin_wayland did not start" >&2
  cat "$clientdir/kwin.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$runtime/wayland-taltrove" XDG_RUNTIME_DIR="$clientdir"
export TALTROVE_KWIN_BUS TALTROVE_KWIN_LOG="$clientdir/kwin.log" TALTROVE_KWIN_SCRIPTS="$runtime/scripts"
TALTROVE_KWIN_BUS=$(cat "$runtime/bus-address")
export TALTROVE_AS_COMPOSITOR_USER="${as_kwin[*]}"
# Scripting answers once KWin's workspace is up.
for _ in $(seq 200); do
  "${as_kwin[@]}" gdbus call --address "$TALTROVE_KWIN_BUS" --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.isScriptLoaded none >/dev/null 2>&1 && break
  sleep 0.05
done
echo "KDE session: KWin $("$bindir/kwin_wayland" --version 2>/dev/null | sed -n 's/^kwin //p')${TALTROVE_KWIN_SCALE:+, scale $TALTROVE_KWIN_SCALE}"

export QT_QPA_PLATFORM=wayland
# No decoration plugin is installed, so windows carry no frame: KWin 5.27
# falls back to Aurorae, whose theme cannot load here and draws nothing; KWin 6
# has no fallback and tells clients to decorate themselves, and Qt would draw
# a frame of its own inside the window, out of the client area.
export QT_WAYLAND_DISABLE_WINDOWDECORATION=1
# As for sway: only a full unwind shows the leak checker who allocated the
# Wayland plugin's objects (tests/lsan.supp).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
"$@"
