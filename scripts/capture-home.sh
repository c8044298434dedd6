#!/usr/bin/env bash
# Renders the launcher's home page to PNG files under Xvfb: ready and not installed, with and
# without a cover image (an opaque picture and a cut-out figure), in English and Spanish.
#   scripts/capture-home.sh [out-dir]
# Default out-dir: "home" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-fake-runner
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/home}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two checkouts: the demo (a built game) and one with nothing built yet.
"$BIN/kal-demo-checkout" "$work/listo" >/dev/null
mkdir -p "$work/vacio/games/kal1"
cp "$work/listo/games/kal1/game.toml" "$work/vacio/games/kal1/"

# Two covers: an opaque landscape and a cut-out figure on a transparent background.
convert -size 1600x1000 gradient:'#3b2a4a-#0d0f14' \
  -fill '#7a2418' -draw 'polygon 0,700 500,420 900,640 1300,380 1600,560 1600,1000 0,1000' \
  -fill '#c8a070' -draw 'circle 1200,260 1200,330' "$work/paisaje.png"
convert -size 700x1000 xc:none -fill '#d8d0c8' -draw 'circle 350,200 350,320' \
  -fill '#8a2a20' -draw 'polygon 170,330 530,330 620,1000 80,1000' "$work/figura.png"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
captura() { # <checkout> <cover or -> <language> <name>
  local casa="$work/casa-$4"
  mkdir -p "$casa/config/kal-native-pc"
  if [ "$2" != "-" ]; then
    mkdir -p "$casa/data/kal-native-pc/Launcher"
    cp "$2" "$casa/data/kal-native-pc/Launcher/portada.png"
    printf '[ajustes]\nportada=%s\n' "$casa/data/kal-native-pc/Launcher/portada.png" \
      > "$casa/config/kal-native-pc/Launcher.conf"
  fi
  mkdir -p "$1/launcher"
  cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$1/launcher/"
  (cd "$1" && HOME="$casa" XDG_CONFIG_HOME="$casa/config" XDG_DATA_HOME="$casa/data" \
     XDG_CACHE_HOME="$casa/cache" VELKARN_CAPTURA="$OUT/$4.png" VELKARN_CAPTURA_PESTANA=0 \
     VELKARN_CAPTURA_IDIOMA="$3" \
     xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$1/launcher/kal-launcher")
  echo "$OUT/$4.png"
}
for lang in en es; do
  captura "$work/listo" - "$lang" "home-$lang-listo"
  captura "$work/listo" "$work/paisaje.png" "$lang" "home-$lang-listo-portada"
  captura "$work/listo" "$work/figura.png" "$lang" "home-$lang-listo-figura"
  captura "$work/vacio" - "$lang" "home-$lang-no-instalado"
  captura "$work/vacio" "$work/paisaje.png" "$lang" "home-$lang-no-instalado-portada"
done
