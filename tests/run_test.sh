#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test command for CTest and keeps a skipped row from passing
# silently. QtTest exits 0 when rows were skipped; here such a run ends with
# 77, which CTest shows as skipped. With CI=true (the set-up script has run,
# as root) a skipped row means an install step is missing: the run fails and
# names the rows and their reasons.
# Usage: run_test.sh COMMAND [ARGS...]
set -uo pipefail

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"

skipped="$(grep -E '^SKIP +: ' "$log")"
[ -n "$skipped" ] || exit 0
count=$(grep -c . <<<"$skipped")
if [ "${CI:-}" = true ]; then
  echo "FAIL: $count row(s) skipped, which CI does not allow; what they missed:" >&2
  sed 's/^/  /' <<<"$skipped" >&2
  exit 1
fi
echo "$count row(s) skipped:"
sed 's/^/  /' <<<"$skipped"
exit 77
