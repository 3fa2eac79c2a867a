#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the code page 932 converter with libFuzzer in its own build folder.
# Not part of CI. Usage: scripts/fuzz.sh [runs] [extra libFuzzer flags...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${TALTROVE_FUZZ_BUILD:-$root/build-fuzz}"
runs="${1:-1000000}"
shift || true

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target cp932_fuzz

# Seeds: the shapes the converter treats specially.
corpus="$build/corpus"
mkdir -p "$corpus"
printf '\x82\xa0\r\na'     >"$corpus/hiragana"
printf '\xed\x40\x87\x90'  >"$corpus/duplicates"
printf '\xea\xfa\x4a'      >"$corpus/lone-lead-before-duplicate"
printf '\xef\xbb\xbf\xff\xfe\x80\xa0\xfd\x82' >"$corpus/invalid-bytes"

log="$build/fuzz.log"
echo "fuzzing $runs inputs; log in $log"
set +e
"$build/cp932_fuzz" -runs="$runs" -max_len=256 -artifact_prefix="$build/" "$@" "$corpus" >"$log" 2>&1
status=$?
set -e
grep -E "ERROR|broken|^input:" "$log" || true
done_line="$(grep -E '^Done [0-9]+ runs' "$log" || true)"
if [[ $status -ne 0 || -z "$done_line" ]]; then
  tail -n 20 "$log" >&2
  echo "fuzzing failed (exit $status); see $log" >&2
  exit 1
fi
echo "$done_line"
echo "inputs run: $(sed -E 's/^Done ([0-9]+) runs.*/\1/' <<<"$done_line")"
