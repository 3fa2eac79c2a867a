#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev
  fonts-ipafont-gothic
  libbenchmark-dev clang libclang-rt-14-dev
  xvfb openbox xclip xdotool x11-utils x11-apps x11-xserver-utils python3-xlib imagemagick parcellite
  xfce4-clipman
  libxcb-xfixes0-dev libx11-dev
  acl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
