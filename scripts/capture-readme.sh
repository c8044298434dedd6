#!/usr/bin/env bash
# Makes the README's two pictures, docs/home.png and docs/loading.png (640 pixels wide): the
# Home page of the demo checkout through the launcher's capture mode, and the loading screen
# during a run of the stand-in pipeline as the install end-to-end test saves it.
#   scripts/capture-readme.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-fake-runner tst_instalar_ui
BIN="$(cd "$BUILD_DIR/bin" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$BIN/kal-demo-checkout" "$work/demo" >/dev/null
mkdir -p "$work/demo/launcher" "$work/casa/config"
cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$work/demo/launcher/"
(cd "$work/demo" && HOME="$work/casa" XDG_CONFIG_HOME="$work/casa/config" XDG_DATA_HOME="$work/casa/data" \
   XDG_CACHE_HOME="$work/casa/cache" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
   VELKARN_CAPTURA="$work/home.png" VELKARN_CAPTURA_PESTANA=0 VELKARN_CAPTURA_IDIOMA=en \
   xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$work/demo/launcher/kal-launcher")

# The loading screen: the end-to-end install test saves the window at each state of a run.
mkdir -p "$work/install"
KAL_CAPTURA_INSTALAR="$work/install" "$BIN/tst_instalar_ui" >/dev/null

mkdir -p docs
for pair in "$work/home.png:docs/home.png" "$work/install/carga-en-curso.png:docs/loading.png"; do
  convert "${pair%%:*}" -resize 640x -strip -define png:compression-level=9 "${pair##*:}"
  echo "${pair##*:}"
done
