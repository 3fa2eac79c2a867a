#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALTROVE_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build-release" --target taltrove
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Built $root/build-release/src/taltrove, but there is no display to show it on.
Run this command again from a desktop session (X11 or Wayland), or over ssh with X forwarding (ssh -X). To see it without a
desktop, take a screenshot in a virtual X server:
  bash $root/scripts/screenshot.sh
MSG
  exit 1
fi
exec "$root/build-release/src/taltrove"
