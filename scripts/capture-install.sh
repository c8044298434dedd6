#!/usr/bin/env bash
# Renders the Install page and the loading screen to PNG files under Xvfb.
#  - the Install page at rest, through the launcher's capture mode (tab 1), on the demo
#    checkout (a built game) and on a checkout with nothing installed, in English and Spanish;
#  - the run states, taken by the end-to-end test while it drives real runs of the stand-in
#    pipeline with the pointer: a newcomer's page before and after adding the disc image
#    (instalar-inicio, instalar-disco), the page during a run with a count (instalar-en-curso),
#    the loading screen running with a count (carga-en-curso; carga-en-curso-foto over the
#    player's loading picture), done (carga-lista), cancelled (carga-cancelada) and the page after
#    the cancel (instalar-cancelada).
#   scripts/capture-install.sh [out-dir]
# Default out-dir: "install" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-fake-runner tst_instalar_ui
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/install}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$BIN/kal-demo-checkout" "$work/listo" >/dev/null
mkdir -p "$work/vacio/games/kal1"
cp "$work/listo/games/kal1/game.toml" "$work/vacio/games/kal1/"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
captura() { # <checkout> <language> <name>
  local casa="$work/casa-$3"
  mkdir -p "$casa/config/kal-native-pc"
  mkdir -p "$1/launcher"
  cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$1/launcher/"
  (cd "$1" && HOME="$casa" XDG_CONFIG_HOME="$casa/config" XDG_DATA_HOME="$casa/data" \
     XDG_CACHE_HOME="$casa/cache" VELKARN_CAPTURA="$OUT/$3.png" VELKARN_CAPTURA_PESTANA=1 \
     VELKARN_CAPTURA_IDIOMA="$2" VELKARN_CAPTURA_ALTO=1150 \
     xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$1/launcher/kal-launcher")
  echo "$OUT/$3.png"
}
for lang in en es; do
  captura "$work/listo" "$lang" "instalar-$lang-listo"
  captura "$work/vacio" "$lang" "instalar-$lang-vacio"
done

# The run states: the end-to-end test saves the window at each of them (it starts its own Xvfb).
KAL_CAPTURA_INSTALAR="$OUT" "$BIN/tst_instalar_ui" >/dev/null
ls "$OUT"/*.png
