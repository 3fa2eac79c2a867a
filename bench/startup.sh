#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the program's start-up time and memory beside a minimal Qt window, and
# what the look at a Wayland compositor's globals adds to it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALTROVE_BENCHMARKS=ON >/dev/null
cmake --build "$root/build-release" --target taltrove minimal_window seat_only_compositor >/dev/null
exec "$root/scripts/xsession.sh" /usr/bin/python3 "$root/bench/startup.py" \
  "$root/build-release/src/taltrove" "$root/build-release/bench/minimal_window" "${1:-10}" \
  "$root/build-release/bench/seat_only_compositor"
