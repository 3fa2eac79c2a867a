#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in its own Release folder with Debian's hardening
# flags and prints its path.
# Usage: package.sh [--with-tests] [BUILD_DIR]   (default build-package)
#   --with-tests  also builds the tests and benchmarks in the same folder,
#                 with warnings as errors: scripts/test.sh tests what it packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
with_tests=OFF
extra=""
if [ "${1:-}" = --with-tests ]; then
  with_tests=ON
  extra=-Werror
  shift
fi
build="$(realpath -m "${1:-$root/build-package}")"
bash "$root/scripts/setup.sh" >&2

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# Debian's flags choose the optimisation; Release adds only NDEBUG.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DBUILD_TESTING=$with_tests -DTALTROVE_BENCHMARKS=$with_tests \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS $extra" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >&2
cmake --build "$build" >&2
rm -f "$build"/taltrove_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=("$build"/taltrove_*.deb)
[ -f "${deb[0]}" ] || { echo "cpack made no package" >&2; exit 1; }
echo "${deb[0]}"
