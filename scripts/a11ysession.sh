#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a private D-Bus session bus and the accessibility
# (AT-SPI) bus, as a screen reader's desktop has them, then stops both and the
# registry daemon. Run it inside an X session: xsession.sh a11ysession.sh COMMAND [ARGS...]
set -euo pipefail

dir=$(mktemp -d)
a11y_address=""
registry_pid=""
# Running and not a zombie: one that process 1 has yet to reap counts as ended.
alive() { [ -n "$1" ] && ps -o stat= -p "$1" 2>/dev/null | grep -qv Z; }
cleanup() {
  # The accessibility bus starts the registry daemon on the first call; it
  # ends up under process 1, so it is stopped by the id the bus reports.
  if [ -n "$a11y_address" ]; then
    registry_pid=$(dbus-send --bus="$a11y_address" --print-reply=literal --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
      2>/dev/null | awk '{print $2}') || true
  fi
  # The accessibility bus is the launcher's child.
  a11y_bus_pid=$([ -n "${launcher_pid:-}" ] && pgrep -P "$launcher_pid" -x dbus-daemon || true)
  for pid in $registry_pid ${launcher_pid:-} $a11y_bus_pid ${bus_pid:-}; do
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 40); do alive "$pid" || break; sleep 0.05; done
    if alive "$pid"; then
      echo "process $pid did not end on TERM" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" >"$dir/bus.log" 2>&1 &
bus_pid=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
for _ in $(seq 100); do [ -S "$dir/bus" ] && break; sleep 0.05; done
[ -S "$dir/bus" ] || { echo "the session bus did not start" >&2; cat "$dir/bus.log" >&2; exit 1; }

# Settings in memory: no settings service is started on the private bus.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$dir/launcher.log" 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do
  a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$a11y_address" ] && break
  a11y_address=""
  sleep 0.05
done
[ -n "$a11y_address" ] || { echo "the accessibility bus did not start" >&2; cat "$dir/launcher.log" >&2; exit 1; }
dbus-send --session --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:IsEnabled variant:boolean:true

status=0
"$@" || status=$?
exit "$status"
