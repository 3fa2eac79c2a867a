#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with an input method and Mozc on a private D-Bus session bus,
# then stops them. Usage, inside xsession.sh:
#   imsession.sh fcitx5|ibus COMMAND [ARGS...]
# fcitx5 starts with Mozc on; ibus selects the Mozc engine, which starts with
# conversion off until its on key (Zenkaku_Hankaku) is pressed.
# mozc_server refuses to run as root, and ibus lets only its own user connect,
# so as root the whole session runs as nobody: the bus, the input method, Mozc
# and the command. Mozc learns from what is committed: every run starts from a
# fresh HOME.
set -euo pipefail

im=${1:-}
case "$im" in
  fcitx5 | ibus) shift ;;
  *) echo "usage: imsession.sh fcitx5|ibus COMMAND [ARGS...]" >&2; exit 2 ;;
esac

home=$(mktemp -d)
bus_pid="" im_pid=""
cleanup() {
  [ -n "$im_pid" ] && kill "$im_pid" 2>/dev/null || true
  # mozc_server (and what ibus starts) outlive the input method: end what
  # runs in this HOME.
  for dir in /proc/[0-9]*; do
    [ "${dir#/proc/}" = "$bus_pid" ] && continue
    if { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "HOME=$home"; then kill "${dir#/proc/}" 2>/dev/null || true; fi
  done
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

case "$im" in
  fcitx5)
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
    ;;
esac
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
bus="unix:path=$home/bus"
stack_env=(env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="$bus")
stack() { "${as_user[@]}" "${stack_env[@]}" "$@"; }
stack dbus-daemon --config-file="$home/bus.conf" --nofork --nopidfile >"$home/dbus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 200); do [ -S "$home/bus" ] && break; sleep 0.05; done
[ -S "$home/bus" ] || { echo "dbus-daemon did not start" >&2; cat "$home/dbus.log" >&2; exit 1; }

# Waits up to 15 s for a condition while the input method runs.
wait_for() {
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$im_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
owns_name() {
  DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
case "$im" in
  fcitx5)
    stack fcitx5 >"$home/im.log" 2>&1 &
    im_pid=$!
    # Ready once it owns its name; asking fcitx5 itself would start a second one.
    wait_for owns_name org.fcitx.Fcitx5 || { echo "fcitx5 did not start" >&2; cat "$home/im.log" >&2; exit 1; }
    im_env=(QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx)
    ;;
  ibus)
    # No panel and no emoji window: nothing but the engines and XIM.
    stack ibus-daemon --xim --panel=disable --emoji-extension=disable --replace >"$home/im.log" 2>&1 &
    im_pid=$!
    mozc_listed() { stack ibus list-engine 2>/dev/null | grep -qE '^ +mozc-jp '; }
    # `ibus engine NAME` exits 1 even when it has switched: read it back.
    mozc_selected() {
      stack ibus engine mozc-jp >/dev/null 2>&1 || true
      [ "$(stack ibus engine 2>/dev/null)" = mozc-jp ]
    }
    wait_for mozc_listed || { echo "ibus did not list mozc-jp" >&2; cat "$home/im.log" >&2; exit 1; }
    wait_for mozc_selected || { echo "ibus did not select mozc-jp" >&2; cat "$home/im.log" >&2; exit 1; }
    im_env=(QT_IM_MODULE=ibus XMODIFIERS=@im=ibus)
    ;;
esac

# The command in the same session, keeping the rest of its environment. Its
# program may lie where nobody cannot reach (a build under /root): nobody runs
# a copy in the home.
if ((${#as_user[@]})); then
  program=$(command -v "$1") || { echo "no such command: $1" >&2; exit 1; }
  install -D -o nobody -g nogroup -m 755 "$program" "$home/bin/${program##*/}"
  set -- "$home/bin/${program##*/}" "${@:2}"
  cd "$home"
fi
"${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME HOME="$home" \
  XDG_RUNTIME_DIR="$home" DBUS_SESSION_BUS_ADDRESS="$bus" "${im_env[@]}" "$@"
