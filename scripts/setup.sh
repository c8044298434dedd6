#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the launcher needs.
# Does nothing when they are all present. Needs root (or sudo) only when something is missing.
set -euo pipefail

PAQUETES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-tools-dev-tools
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-particles qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qt-labs-settings qml6-module-qtqml-models
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest qml6-module-qtquick-localstorage
  qml6-module-qtquick-virtualkeyboard qt6-virtualkeyboard-plugin
  qt6-translations-l10n qt6-qpa-plugins qt6-wayland libgl1-mesa-dri libegl1 libglx-mesa0 mesa-utils
  libsdl2-dev zlib1g-dev libx11-dev libgl-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick weston dbus-daemon
  p7zip-full unzip zip desktop-file-utils pci.ids
  g++-mingw-w64-x86-64-posix
  python3 fonts-dejavu-core fonts-wqy-microhei
  time ccache
)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done

if [ ${#faltan[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${#faltan[@]} package(s): ${faltan[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}" >/dev/null
