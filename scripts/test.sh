#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds, and runs every test: once in the build the
# Debian package is made from (which is then checked), and what sanitizers
# can find faults in once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Prints the time of each phase at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

phases=()
phase_name=""
phase_start=$SECONDS
phase() {
  [ -z "$phase_name" ] || phases+=("$(printf '%-48s %5d s' "$phase_name" $((SECONDS - phase_start)))")
  phase_name="$1"
  phase_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
asan_build=""
summary() {
  local status=$?
  [ -z "$asan_build" ] || kill -- "-$asan_build" 2>/dev/null || true
  phase ""
  echo "== time per phase"
  printf '  %s\n' "${phases[@]}"
  printf '  %-48s %5d s\n' total "$SECONDS"
  exit "$status"
}
trap summary EXIT

phase "set-up"
bash "$root/scripts/setup.sh"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
jobs=$(nproc)

phase "build with Debian's flags, warnings are errors"
deb="$(bash "$root/scripts/package.sh" --with-tests "$root/build-test")"

# The sanitizer build has the machine while the end-to-end tests, which
# mostly wait for other programs, run beside it at a higher priority.
asan_log="$root/build-asan.log"
setsid bash -c '
  cmake -S "$1" -B "$1/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALTROVE_SANITIZE=ON \
    -DTALTROVE_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-Werror &&
    nice -n 19 cmake --build "$1/build-asan" -j "$2" --target sanitizer_tests' _ "$root" "$jobs" >"$asan_log" 2>&1 &
asan_build=$!

phase "tests (with the sanitizer build beside them)"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

phase "package check"
bash "$root/scripts/check_package.sh" --deb "$deb" "$root/build-test"

phase "rest of the sanitizer build"
wait "$asan_build" || { cat "$asan_log" >&2; echo "the sanitizer build failed" >&2; exit 1; }
phase "tests with sanitizers"
# Qt 6.8 keeps what it allocated for its desktop-portal query unfreed when the
# program ends before the answer comes (344 bytes, inside Qt Gui's Unix
# services); without that query nothing is left, and no leak of ours is hidden.
QT_NO_XDG_DESKTOP_PORTAL=1 \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L sanitize
