#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the test command in a fresh Debian 13 (trixie) system: makes a root
# with debootstrap from the package source this machine uses, mounts what a
# desktop session needs inside it, clones this checkout's HEAD there and runs
# `bash scripts/test.sh` in it as root, as a new user would.
#
# Usage: debian13.sh [--keep] [DIR]
#   DIR     where the root is made (default: build-debian13 in the project).
#           A root left there by an earlier run is unmounted and replaced.
#   --keep  keep the root after a passing run (a failed run's root is always
#           kept, unmounted, to look into).
# Everything mounted is unmounted again, whatever happens; a tree that still
# has a mount in it is never deleted.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo bash "$0" "$@"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
suite=trixie

keep=false
if [ "${1:-}" = --keep ]; then
  keep=true
  shift
fi
dir="${1:-$root/build-debian13}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
case "$dir" in
  / | /bin | /boot | /dev | /etc | /home | /proc | /root | /run | /sys | /tmp | /usr | /var | /work)
    echo "refusing to make a root at $dir" >&2
    exit 1
    ;;
esac

# Mount points at or under the root, deepest first. Paths in mountinfo have
# blanks escaped as octal; the roots made here have none.
mounts_under() {
  awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

# Processes a test left behind (a bus, an X server) keep their mounts busy.
stop_processes_inside() {
  local signal pid link found
  for signal in TERM KILL; do
    found=false
    for pid in /proc/[0-9]*; do
      link=$(readlink "$pid/root" 2>/dev/null) || continue
      if [ "$link" = "$dir" ] || [ "${link#"$dir"/}" != "$link" ]; then
        kill "-$signal" "${pid#/proc/}" 2>/dev/null || true
        found=true
      fi
    done
    $found || return 0
    sleep 1
  done
}

unmount_all() {
  local m
  stop_processes_inside
  for m in $(mounts_under); do
    umount "$m" 2>/dev/null || umount --lazy "$m" || true
  done
  if [ -n "$(mounts_under)" ]; then
    echo "still mounted under $dir:" >&2
    mounts_under >&2
    return 1
  fi
}

remove_root() {
  unmount_all || {
    echo "not deleting $dir: something is still mounted in it" >&2
    return 1
  }
  rm -rf --one-file-system "$dir"
}

status=1
finish() {
  local rc=$?
  [ "$status" -eq 0 ] || status=$rc
  if ! unmount_all; then
    status=1
  elif [ "$status" -eq 0 ] && ! $keep; then
    remove_root || status=1
  elif [ -d "$dir" ]; then
    echo "the Debian 13 root stays at $dir"
  fi
  printf '== Debian 13: making the root %d s, test command %d s, total %d s\n' \
    "$made" "$((SECONDS - made))" "$SECONDS"
  exit "$status"
}
made=0
trap finish EXIT

# The package source this machine uses: the first one for a release itself
# (not its -updates or -security), from deb822 or one-line lists.
# PATTERN matches the suite: a release itself, or its -security.
source_for() {
  {
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v want="$1" '
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i ~ want) { print uri; exit } }
      /^$/ { uri = "" }'
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk -v want="$1" '$1 == "deb" && $3 ~ want { print $2; exit }'
  } | head -n 1
}
mirror=$(source_for '^[a-z]+$' || true)
mirror=${mirror:-http://deb.debian.org/debian}
security=$(source_for '-security$' || true)
security=${security:-http://deb.debian.org/debian-security}

if [ -e "$dir/etc" ]; then
  echo "== removing the Debian 13 root of an earlier run"
  remove_root
  mkdir -p "$dir"
fi

if ! command -v debootstrap >/dev/null; then
  apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends debootstrap
fi

echo "== making a Debian 13 root at $dir from $mirror"
debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir/debootstrap.log" 2>&1 || {
  tail -n 30 "$dir/debootstrap.log" >&2
  exit 1
}
cat >"$dir/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
# Packages' daemons are started by the tests, not by their installation.
printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
chmod +x "$dir/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$dir/etc/resolv.conf"
echo debian13 >"$dir/etc/hostname"
printf '127.0.0.1 localhost debian13\n::1 localhost\n' >"$dir/etc/hosts"

mount -t proc proc "$dir/proc"
mount -t sysfs sys "$dir/sys"
# Private, so that what is mounted under them never shows on this machine.
mount --bind /dev "$dir/dev"
mount --make-private "$dir/dev"
mount --bind /dev/pts "$dir/dev/pts"
mount --make-private "$dir/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm"
mount -t tmpfs -o mode=755 tmpfs "$dir/run"

git -c safe.directory="*" clone -q "$root" "$dir/root/taltrove"
made=$SECONDS

echo "== Debian 13: bash scripts/test.sh"
chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/taltrove && bash scripts/test.sh'
status=0
