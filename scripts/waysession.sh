#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private headless sway (Wayland) session, then stops
# it. Usage: waysession.sh COMMAND [ARGS...]
# sway refuses to run as root: then it runs as nobody, with a runtime folder of
# its own, and the command reaches it through the socket's absolute path.
set -euo pipefail

runtime=$(mktemp -d)   # sway's own runtime folder
clientdir=$(mktemp -d) # the command's
cleanup() {
  if [ -n "${sway_pid:-}" ]; then
    SWAYSOCK="${SWAYSOCK:-}" swaymsg exit >/dev/null 2>&1 || kill "$sway_pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$sway_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime" "$clientdir"
}
trap cleanup EXIT

# Windows titled Taltrove float, so that they keep the width they ask for.
cat >"$runtime/config" <<CONF
output HEADLESS-1 resolution 1920x1080 scale 1
xwayland disable
default_border pixel 1
for_window [title="^Taltrove\$"] floating enable
CONF

as_sway=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$runtime" "$runtime/config"
  as_sway=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 700 "$runtime"
"${as_sway[@]}" env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$runtime/config" >"$clientdir/sway.log" 2>&1 &
sway_pid=$!

socket=""
for _ in $(seq 200); do
  socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' 2>/dev/null | head -n1)
  ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*' 2>/dev/null | head -n1)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$socket" ] || [ -z "${ipc:-}" ]; then
  echo "sway did not start" >&2
  cat "$clientdir/sway.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" XDG_RUNTIME_DIR="$clientdir"
for _ in $(seq 100); do swaymsg -t get_outputs >/dev/null 2>&1 && break; sleep 0.05; done

unset DISPLAY QT_QPA_PLATFORM
export QT_QPA_PLATFORM=wayland
# Qt's Wayland plugin keeps its objects for the life of the process, allocated
# through libwayland-client, which has no frame pointers: only a full unwind
# shows the leak checker who allocated them (tests/lsan.supp). A few frames
# are enough for that, and far quicker under the sanitizers than the default.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:malloc_context_size=8"
"$@"
