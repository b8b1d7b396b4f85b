#!/usr/bin/env bash
# Installs every Debian 12 package that building and testing Quillmere needs.
# When all of them are installed already it does nothing, not even refresh
# the package lists.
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
  # Checks the signature of a downloaded update before anything of it is unpacked.
  libssl-dev
  # The application's views: Qt Quick with the QML modules they import, SVG
  # symbols, and the dashboard's web view with its script bridge.
  qt6-declarative-dev qt6-declarative-dev-tools libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript
  qt6-svg-dev
  qt6-webengine-dev qt6-webchannel-dev qml6-module-qtwebengine qml6-module-qtwebchannel
  # Arabic glyphs for the windows' right-to-left screenshots.
  fonts-noto-core
  # A tray for the menu-bar item's tests inside a virtual display.
  trayer
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
