#!/usr/bin/env bash
# Renders the Graphics page (advanced switches folded and unfolded), the Performance page and
# the Saves page (a card with saves, names and pictures, and copies of every origin) to PNG
# files under Xvfb, in English, plus the Graphics and Performance pages in German and the Saves
# page in Portuguese (its own texts are Portuguese or English).
#   scripts/capture-pages.sh [out-dir]
# Default out-dir: "pages" in the build folder ($KAL_BUILD_DIR, default build/). The display is
# 1920x1080 ($PANTALLA to change it): the pages read their resolution and aspect marks from it,
# while the window itself is made as tall as each page so that nothing is scrolled away.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-card-image
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/pages}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The demo checkout, with a memory card beside the game and the names and pictures of its saves.
"$BIN/kal-demo-checkout" "$work/listo" >/dev/null
juego="$work/listo/data/kal1/discs/en"
mkdir -p "$juego/.kal-save-slots"
"$BIN/kal-card-image" "$juego/Mcd001.ps2" BASLUS-21000KAL \
  "0:1:3725:gate" "1:2:18240:wastes" "3:3:95:tower"
printf 'BASLUS-21000KAL\n' > "$juego/.kal-save-slots/directory"
printf 'The Gate of Ashes\n' > "$juego/.kal-save-slots/1.name"
printf 'Ember Wastes\n' > "$juego/.kal-save-slots/2.name"
printf 'Tower of the Drowned King\n' > "$juego/.kal-save-slots/3.name"
convert -size 128x80 gradient:'#6a2418-#120c0a' "$juego/.kal-save-slots/1.png"
convert -size 128x80 gradient:'#c87a30-#2a1408' "$juego/.kal-save-slots/2.png"
convert -size 128x80 gradient:'#204a6a-#080c12' "$juego/.kal-save-slots/3.png"

# Copies of the card, one per origin (the last without an origin: made in game).
partidas="$work/listo/data/kal1/saves"
copia() { # <folder> <label> <time> <origin>
  mkdir -p "$partidas/$1"
  cp "$juego/Mcd001.ps2" "$partidas/$1/Mcd001.ps2"
  printf '{"label":"%s","time":"%s","source":"%s"}\n' "$2" "$3" "$4" > "$partidas/$1/save.json"
}
copia 20261212-201500 "before the boss" "2026-12-12 20:15" launcher
copia 20261211-183000 "" "2026-12-11 18:30" auto
copia 20261210-090000 "" "2026-12-10 09:00" ""
copia 20261209-120000 "friend's card" "2026-12-09 12:00" import
copia 20261208-220000 "" "2026-12-08 22:00" backup

PANTALLA="${PANTALLA:-1920x1080}"
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
# On Xvfb the threaded render loop leaves animations started at load (a switch moving to the
# stored value) unfinished in the grabbed frame; the basic loop runs them to their end.
export QSG_RENDER_LOOP=basic
# The pointer starts in the middle of the display, over the window: it is moved to the display's
# far corner so that no control shows its hover state (-noreset: the server would otherwise reset,
# pointer included, when xdotool disconnects as its only client).
captura() { # <tab> <language> <name> <height> [extra settings line]
  local casa="$work/casa-$3"
  mkdir -p "$casa/config/kal-native-pc"
  printf '[ajustes]\n%s\n' "${5:-}" > "$casa/config/kal-native-pc/Launcher.conf"
  mkdir -p "$work/listo/launcher"
  cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$work/listo/launcher/"
  (cd "$work/listo" && HOME="$casa" XDG_CONFIG_HOME="$casa/config" XDG_DATA_HOME="$casa/data" \
     XDG_CACHE_HOME="$casa/cache" VELKARN_CAPTURA="$OUT/$3.png" VELKARN_CAPTURA_PESTANA="$1" \
     VELKARN_CAPTURA_IDIOMA="$2" VELKARN_CAPTURA_ALTO="$4" \
     xvfb-run -a -s "-screen 0 ${PANTALLA}x24 -nolisten tcp -noreset" sh -c \
       'if command -v xdotool >/dev/null; then xdotool mousemove $(($2 - 1)) $(($3 - 1)); fi; exec "$1"' sh \
       "$work/listo/launcher/kal-launcher" "${PANTALLA%x*}" "${PANTALLA#*x}")
  echo "$OUT/$3.png"
}
captura 2 en graphics-en 2350 "verAvanzado=false"
captura 2 en graphics-en-advanced 3250 "verAvanzado=true"
captura 2 de graphics-de 2500 "verAvanzado=false"
captura 3 en performance-en 900
captura 3 de performance-de 900
captura 7 en saves-en 1500
captura 7 pt saves-pt 1500
