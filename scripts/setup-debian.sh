#!/usr/bin/env bash
# Installs every Debian 12 package that building and testing Quillmere needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6dbus6
  libplist-dev nlohmann-json3-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev
  # The tests unpack their larger fixtures, kept gzipped.
  zlib1g-dev
  dbus dbus-bin xvfb xauth tzdata
  # localedef's character maps: a test builds a locale with a decimal comma.
  locales
  # The authorities that HTTPS answers (update feed, reports, analytics) are checked against.
  ca-certificates
)

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
