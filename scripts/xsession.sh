#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private X server (Xvfb) with the openbox window
# manager, then stops both. Usage: xsession.sh COMMAND [ARGS...]
# The screen size and dpi can be set with TALTROVE_XVFB_SCREEN and _DPI.
# Other desktops, for the layout tests:
#   TALTROVE_WM=icewm            another window manager instead of openbox
#   TALTROVE_OPENBOX_BORDER=N    openbox with an N px border (a generated theme)
#   TALTROVE_OPENBOX_DECOR=no    openbox without decorations
#   TALTROVE_XFT_DPI=N           Xft.dpi in the X resources (toolkits scale by N/96)
set -euo pipefail

screen=${TALTROVE_XVFB_SCREEN:-1920x1080x24}
dpi=${TALTROVE_XVFB_DPI:-96}
runtime=$(mktemp -d)
# Xvfb picks a free display itself (-displayfd), so parallel sessions never share one.
exec 3>"$runtime/display"
Xvfb -displayfd 3 -screen 0 "$screen" -dpi "$dpi" -noreset -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

for _ in $(seq 200); do [ -s "$runtime/display" ] && break; sleep 0.05; done
[ -s "$runtime/display" ] || { echo "Xvfb did not start" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$runtime/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }

# Keyboards with F13-F16 send them; the default evdev map gives those keys to launchers.
xmodmap -e "keycode 191 = F13" -e "keycode 192 = F14" -e "keycode 193 = F15" -e "keycode 194 = F16"

export XDG_RUNTIME_DIR="$runtime"
if [ -n "${TALTROVE_XFT_DPI:-}" ]; then
  echo "Xft.dpi: $TALTROVE_XFT_DPI" | xrdb -merge
fi
wm=${TALTROVE_WM:-openbox}
case "$wm" in
  openbox)
    openbox_args=(--sm-disable)
    if [ -n "${TALTROVE_OPENBOX_BORDER:-}" ] || [ -n "${TALTROVE_OPENBOX_DECOR:-}" ]; then
      theme=Clearlooks
      if [ -n "${TALTROVE_OPENBOX_BORDER:-}" ]; then
        theme="Border$TALTROVE_OPENBOX_BORDER"
        mkdir -p "$runtime/themes/$theme"
        cp -r /usr/share/themes/Clearlooks/openbox-3 "$runtime/themes/$theme/"
        sed -i "s/^border\.width:.*/border.width: $TALTROVE_OPENBOX_BORDER/" "$runtime/themes/$theme/openbox-3/themerc"
      fi
      decor=""
      if [ "${TALTROVE_OPENBOX_DECOR:-}" = no ]; then
        decor='<application class="*"><decor>no</decor></application>'
      fi
      sed -e "/<theme>/,/<\/theme>/s|<name>[^<]*</name>|<name>$theme</name>|" \
          -e "s|<applications>|<applications>$decor|" /etc/xdg/openbox/rc.xml >"$runtime/rc.xml"
      export XDG_DATA_HOME="$runtime"
      openbox_args+=(--config-file "$runtime/rc.xml")
    fi
    openbox "${openbox_args[@]}" >"$runtime/openbox.log" 2>&1 &
    ;;
  icewm)
    icewm >"$runtime/icewm.log" 2>&1 &
    ;;
  *)
    echo "unknown window manager: $wm" >&2
    exit 2
    ;;
esac
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
# The window manager announces itself a little before it manages new
# windows, and a window mapped in between stays unmanaged: probe windows are
# opened until one shows in its client list, and it is gone again before the
# command starts.
listed() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qi "$(printf '0x%x' "$1")\b"; }
managed=""
for _ in $(seq 20); do
  xlogo -geometry 8x8+0+0 -title taltrove-session-probe >/dev/null 2>&1 &
  probe_pid=$!
  probe=$(timeout 10 xdotool search --sync --name '^taltrove-session-probe$' | head -n1)
  for _ in $(seq 25); do listed "$probe" && { managed=1; break; }; sleep 0.02; done
  kill "$probe_pid"
  wait "$probe_pid" 2>/dev/null || true
  [ -z "$managed" ] || break
done
[ -n "$managed" ] || { echo "$wm does not manage windows" >&2; cat "$runtime/$wm.log" >&2; exit 1; }
for _ in $(seq 250); do listed "$probe" || break; sleep 0.02; done

unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
"$@"
