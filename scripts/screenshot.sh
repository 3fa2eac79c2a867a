#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes a screenshot of the real window in a virtual X server (Xvfb + openbox).
# Usage: screenshot.sh [output.png]   (default: docs/screenshot.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screenshot.png}")"
if [ -z "${TALTROVE_IN_XSESSION:-}" ]; then
  bash "$root/scripts/setup.sh"
  cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALTROVE_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build-release" --target taltrove >/dev/null
  TALTROVE_IN_XSESSION=1 exec "$root/scripts/xsession.sh" bash "$0" "$out"
fi

"$root/build-release/src/taltrove" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Taltrove$' 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
xdotool windowactivate --sync "$wid"
sleep 0.5
xdotool type --delay 15 "Taltrove: the line under the caret goes to the clipboard."
xdotool key Return
# Typing non-Latin text through xdotool drops characters: paste it instead.
printf '%s' "キャレットのある行を、60桁で折り返してクリップボードへ送ります。全角は2桁、半角は1桁。" |
  xclip -selection clipboard -i
for _ in $(seq 50); do xclip -selection clipboard -o 2>/dev/null | grep -q "60桁" && break; sleep 0.1; done
xdotool key ctrl+v
sleep 0.5
mkdir -p "$(dirname "$out")"
# The frame window (the client's parent) holds the title bar.
frame=$(xwininfo -id "$wid" -children | awk '/Parent window id/ {print $4}')
import -window "$frame" "$out"
echo "wrote $out"
