#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need on Debian 12 (bookworm) and
# Debian 13 (trixie). Idempotent. On another release it installs what that
# release has of the list and names, on stderr, what it could not install.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev
  fonts-ipafont-gothic
  fonts-wqy-microhei
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon dbus-bin
  # Qt 6's own ibus module comes with libqt6gui6.
  ibus ibus-mozc
  libbenchmark-dev clang
  xvfb openbox xclip xdotool x11-utils x11-apps x11-xserver-utils python3-xlib imagemagick
  xfce4-clipman
  icewm
  mutter xwayland dbus-user-session libglib2.0-bin python3-dbus kwin-wayland plasma-wayland-protocols
  zenity
  qt6-wayland libwayland-dev libwayland-bin sway wl-clipboard wtype grim clipman
  # chattr and setfacl for the file tests: a minimal system lacks them.
  e2fsprogs acl
  at-spi2-core dbus-daemon dbus-bin procps python3-pyatspi gir1.2-atspi-2.0 qt6-base-private-dev
  libxcb-xfixes0-dev libxcb-res0-dev libx11-dev
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
  # Programs that paste line after line in the e2e tests: a terminal, a GTK
  # and a Qt text editor, and a spreadsheet that asks for the clipboard on
  # another X connection than its window's.
  xterm mousepad featherpad libreoffice-calc
)

# The release, from os-release: ID, VERSION_ID, VERSION_CODENAME.
os_release=/etc/os-release
[ -r "$os_release" ] || os_release=/usr/lib/os-release
release=unknown name="no os-release"
if [ -r "$os_release" ]; then
  # shellcheck source=/dev/null
  release=$(. "$os_release" && echo "${ID:-}:${VERSION_ID:-}:${VERSION_CODENAME:-}")
  # shellcheck source=/dev/null
  name=$(. "$os_release" && echo "${PRETTY_NAME:-$release}")
fi
case "$release" in
  debian:12:* | debian:*:bookworm) release=12 ;;
  debian:13:* | debian:*:trixie) release=13 ;;
esac

# What one release has and another lacks.
case "$release" in
  # A clipboard manager that polls: Debian 13 has parcellite no more, only
  # ClipIt, deprecated there but still its own program (clipit.real).
  13) packages+=(clipit) ;;
  *) packages+=(parcellite) ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Run this as root, or install sudo, to install: ${packages[*]}" >&2
    exit 1
  fi
}
updated=false
apt_update() {
  $updated || as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  updated=true
}

# The sanitizer and fuzz builds need clang's runtime, which is named after the
# default clang's major version: clang depends on clang-NN.
clang_major() {
  local deps
  deps=$(dpkg-query -W -f='${Depends}' clang 2>/dev/null) || true
  [ -n "$deps" ] || deps=$(LC_ALL=C apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p') || true
  awk 'match($0, /clang-[0-9]+/) { print substr($0, RSTART + 6, RLENGTH - 6); exit }' <<<"$deps"
}
major=$(clang_major)
if [ -z "$major" ]; then
  apt_update
  major=$(clang_major)
fi
unavailable=()
if [ -n "$major" ]; then
  packages+=("libclang-rt-$major-dev")
else
  unavailable+=("libclang-rt-NN-dev (no default clang found)")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt_update
  # On a release this list was not made for, what apt does not have is named
  # and the rest still installed.
  case "$release" in
    12 | 13) ;;
    *)
      available=()
      for p in "${missing[@]}"; do
        candidate=$(LC_ALL=C apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: //p')
        if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then
          available+=("$p")
        else
          unavailable+=("$p")
        fi
      done
      missing=("${available[@]}")
      ;;
  esac
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  # sudo drops the caller's environment, so the variable goes through env.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((${#unavailable[@]})); then
  case "$release" in
    12 | 13) echo "Could not install: ${unavailable[*]}" >&2 ;;
    *) echo "This system ($name) is neither Debian 12 nor 13; could not install: ${unavailable[*]}" >&2 ;;
  esac
fi
