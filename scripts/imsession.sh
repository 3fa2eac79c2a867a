#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with the fcitx5 input method and Mozc on a private D-Bus
# session bus, then stops them. Usage, inside xsession.sh:
#   imsession.sh COMMAND [ARGS...]
# mozc_server refuses to run as root (fcitx5 then stalls each key on a D-Bus
# time-out), so as root the bus, fcitx5 and Mozc run as nobody; the command
# keeps its own user and reaches the bus through its socket. Mozc learns
# from what is committed: every run starts from a fresh HOME.
set -euo pipefail

home=$(mktemp -d)
bus_pid="" fcitx_pid=""
cleanup() {
  [ -n "$fcitx_pid" ] && kill "$fcitx_pid" 2>/dev/null || true
  # mozc_server outlives fcitx5: end the one that runs in this HOME.
  for dir in /proc/[0-9]*; do
    [ "$(cat "$dir/comm" 2>/dev/null)" = mozc_server ] || continue
    if tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "HOME=$home"; then kill "${dir#/proc/}" 2>/dev/null || true; fi
  done
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$home/.config/fcitx5"
cat >"$home/.config/fcitx5/profile" <<PROFILE
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
PROFILE
# On from the start: no trigger key needed.
printf '[Behavior]\nActiveByDefault=True\n' >"$home/.config/fcitx5/config"
# No service folders: nothing on this bus is started on demand.
cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$home/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$home"
stack_env=(env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8)
"${as_user[@]}" "${stack_env[@]}" dbus-daemon --config-file="$home/bus.conf" --nofork --nopidfile >"$home/dbus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 200); do [ -S "$home/bus" ] && break; sleep 0.05; done
[ -S "$home/bus" ] || { echo "dbus-daemon did not start" >&2; cat "$home/dbus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/bus"
"${as_user[@]}" "${stack_env[@]}" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" fcitx5 >"$home/fcitx5.log" 2>&1 &
fcitx_pid=$!
# Ready once it owns its name; asking fcitx5 itself would start a second one.
ready=""
for _ in $(seq 300); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q "boolean true"; then
    ready=1
    break
  fi
  kill -0 "$fcitx_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$ready" ] || { echo "fcitx5 did not start" >&2; cat "$home/fcitx5.log" >&2; exit 1; }

export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
"$@"
