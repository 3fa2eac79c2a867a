#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (scripts/package.sh), checks it with the validators
# and lintian, installs it, starts the installed program in a private X server,
# and purges it again.
# Usage: check_package.sh [--deb FILE] [BUILD_DIR]   (default build-package)
#   --deb FILE  checks FILE, built by package.sh in BUILD_DIR, instead of building
# Needs root, or sudo, for apt-get. Exits non-zero on the first failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb=""
if [ "${1:-}" = --deb ]; then
  deb="$(realpath "$2")"
  shift 2
fi
build="$(realpath -m "${1:-$root/build-package}")"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() { echo "check_package: $*" >&2; exit 1; }
# Runs a checker that may warn with a zero exit status: any output fails.
quiet() {
  local out
  out="$("$@" 2>&1)" || { printf '%s\n' "$out" >&2; fail "failed: $*"; }
  [ -z "$out" ] || { printf '%s\n' "$out" >&2; fail "warnings from: $*"; }
}

if [ -z "$deb" ]; then
  echo "== package: build with dpkg-buildflags"
  mkdir -p "$build"
  deb="$(bash "$root/scripts/package.sh" "$build" 2>"$build/package.log")" ||
    { cat "$build/package.log" >&2; fail "the package build failed"; }
fi
version="$(sed -n 's/^project(Taltrove VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ "$(basename "$deb")" = "taltrove_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected package $deb"
echo "built $deb"

echo "== package: control fields and contents"
[ "$(dpkg-deb -f "$deb" Package)" = taltrove ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), want $version"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
# The libraries by the names this release gives their packages (Debian 13
# renamed some for its 64-bit time: libqt6core6t64).
package_of() {
  local found
  found=$(dpkg-query -S "*/$1" 2>/dev/null | head -n 1) || true
  [ -n "$found" ] || fail "no installed package has $1"
  echo "${found%%:*}"
}
libraries=()
for library in libwayland-client.so.0 libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6 libxcb.so.1 libc.so.6; do
  libraries+=("$(package_of "$library")")
done
for dep in fonts-ipafont-gothic fonts-wqy-microhei qt6-wayland "${libraries[@]}"; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done
unpacked="$build/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
for f in bin/taltrove share/applications/taltrove.desktop share/metainfo/io.github.taltrove.taltrove.metainfo.xml \
  share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/taltrove.png share/icons/hicolor/scalable/apps/taltrove.svg \
  share/man/man1/taltrove.1.gz share/doc/taltrove/copyright share/doc/taltrove/changelog.gz \
  libexec/taltrove/taltrove-keeper; do
  [ -f "$unpacked/usr/$f" ] || fail "missing /usr/$f"
done
for size in 16 32 48 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/taltrove.png" | grep -q "PNG image data, $size x $size," \
    || fail "icon ${size}x${size} has the wrong size"
done
# The desktop finds the window's entry by this name; the program must use it.
wm_class="$(sed -n 's/^StartupWMClass=//p' "$unpacked/usr/share/applications/taltrove.desktop")"
[ "$wm_class" = taltrove ] || fail "StartupWMClass is '$wm_class'"
grep -q "<release version=\"$version\"" "$unpacked"/usr/share/metainfo/*.xml || fail "metainfo lacks release $version"

echo "== package: validators"
quiet desktop-file-validate "$unpacked/usr/share/applications/taltrove.desktop"
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.xml
appstreamcli validate-tree --no-net --pedantic "$unpacked"
man_page="$unpacked/usr/share/man/man1/taltrove.1.gz"
quiet sh -c 'zcat "$1" | groff -man -ww -z' sh "$man_page"
# man -Z writes to stdout; the warnings come on stderr.
warn="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)"
[ -z "$warn" ] || { echo "$warn" >&2; fail "man warnings"; }

echo "== package: lintian"
lintian --fail-on error,warning --display-info "$deb" | tee "$build/lintian.log"

echo "== package: install, start, purge"
# Concurrent runs on one machine would install and purge under each other.
exec 9>"${TMPDIR:-/tmp}/taltrove-package-check.lock"
flock 9
dpkg-query -W -f='${db:Status-Status}' taltrove 2>/dev/null | grep -q '^installed$' &&
  fail "taltrove is installed already; purge it first (apt-get purge taltrove)"
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }
# Dependencies that setup.sh did not bring are installed for this check only.
extras="$(apt-get -s install --no-install-recommends "$deb" | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | grep -vx taltrove || true)"
[ -z "$extras" ] || echo "also installs, and purges afterwards:" $extras
purge() { apt_get purge taltrove $extras >/dev/null; }
trap purge EXIT
apt_get install --no-install-recommends "$deb" >/dev/null
dpkg-query -W -f='${db:Status-Status}' taltrove | grep -q '^installed$' || fail "not installed"
bash "$root/scripts/xsession.sh" /usr/bin/python3 "$root/scripts/check_window.py" /usr/bin/taltrove "$wm_class"
# The program hands its last text to the keeper where the package put it.
keeper=/usr/libexec/taltrove/taltrove-keeper
/usr/bin/python3 -c 'import sys; b = open(sys.argv[2], "rb").read(); p = sys.argv[1]
sys.exit(not (p.encode() in b or p.encode("utf-16-le") in b))' "$keeper" /usr/bin/taltrove ||
  fail "/usr/bin/taltrove does not look for $keeper"
bash "$root/scripts/xsession.sh" bash -c '
  printf %s "$1" | "$2" >/dev/null || exit 1
  for _ in $(seq 50); do [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && exit 0; sleep 0.1; done
  echo "the installed keeper did not hold the text" >&2; exit 1' _ "残る text" "$keeper" || fail "keeper"
echo "the installed keeper holds the clipboard text"

listed="$(dpkg-query -L taltrove)"
purge
trap - EXIT
for p in taltrove $extras; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
  [ -z "$status" ] || [ "$status" = not-installed ] || fail "$p is '$status' after purge"
done
left=""
while read -r path; do
  [ "$path" != /. ] && [ -e "$path" ] || continue
  # Folders that other packages own stay.
  [ -d "$path" ] && ! [ -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+="$path"$'\n'
done <<<"$listed"
[ -z "$left" ] || fail "left behind after purge: $left"
echo "package check passed: $(basename "$deb")"
