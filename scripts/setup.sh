#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing need on Debian 12. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev
  fonts-ipafont-gothic
  fonts-wqy-microhei
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon dbus-bin
  libbenchmark-dev clang libclang-rt-14-dev
  xvfb openbox xclip xdotool x11-utils x11-apps x11-xserver-utils python3-xlib imagemagick parcellite
  xfce4-clipman
  icewm
  mutter xwayland dbus-user-session libglib2.0-bin python3-dbus kwin-wayland plasma-wayland-protocols
  zenity
  qt6-wayland libwayland-dev libwayland-bin sway wl-clipboard wtype grim clipman
  acl
  at-spi2-core dbus-daemon dbus-bin procps python3-pyatspi gir1.2-atspi-2.0 qt6-base-private-dev
  libxcb-xfixes0-dev libxcb-res0-dev libx11-dev
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
  # Programs that paste line after line in the e2e tests: a terminal, a GTK
  # and a Qt text editor, and a spreadsheet that asks for the clipboard on
  # another X connection than its window's.
  xterm mousepad featherpad libreoffice-calc
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run this as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  # sudo drops the caller's environment, so the variable goes through env.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
