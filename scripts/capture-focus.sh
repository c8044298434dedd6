#!/usr/bin/env bash
# Renders the focus ring that the keyboard and the controller move, as a player sees it: the
# launcher started on the demo checkout (a memory card with saves beside its game) and driven by
# real key presses alone (xdotool) under Xvfb. Pictures, in English, Russian and Chinese:
#   focus-home-<lang>      Home, the ring on Play
#   focus-graphics-<lang>  Graphics, the ring on the profile's drop-down with its list open
#   focus-dialog-<lang>    Saves, the confirmation before a save is loaded, the ring on Cancel
#   focus-home-min-<lang>  Home at the window's minimum size
#   focus-other-min-<lang> Other at the minimum size, the ring on Restore defaults (the report
#                          row above it says that nothing has been recorded yet)
#   focus-restore-min-<lang> its confirmation, the ring on Cancel
#   scripts/capture-focus.sh [out-dir]
# Default out-dir: "focus" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-card-image
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/focus}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$BIN/kal-demo-checkout" "$work/listo" >/dev/null
juego="$work/listo/data/kal1/discs/en"
mkdir -p "$juego/.kal-save-slots"
"$BIN/kal-card-image" "$juego/Mcd001.ps2" BASLUS-21000KAL "0:1:3725:gate" "1:2:18240:wastes"
printf 'BASLUS-21000KAL\n' > "$juego/.kal-save-slots/directory"
printf 'The Gate of Ashes\n' > "$juego/.kal-save-slots/1.name"
printf 'Ember Wastes\n' > "$juego/.kal-save-slots/2.name"
convert -size 128x80 gradient:'#6a2418-#120c0a' "$juego/.kal-save-slots/1.png"
convert -size 128x80 gradient:'#c87a30-#2a1408' "$juego/.kal-save-slots/2.png"
mkdir -p "$work/listo/launcher"
cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$work/listo/launcher/"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1

# One language: the launcher in the background, the keys, a picture after each stop.
recorrido() { # <language>
  local idioma="$1" casa="$work/casa-$1"
  mkdir -p "$casa/config/kal-native-pc"
  chmod 700 "$casa"
  printf '[ajustes]\nidioma=%s\nminimizarAlJugar=false\n' "$idioma" > "$casa/config/kal-native-pc/Launcher.conf"
  (cd "$work/listo" && HOME="$casa" XDG_CONFIG_HOME="$casa/config" XDG_DATA_HOME="$casa/data" \
     XDG_CACHE_HOME="$casa/cache" XDG_RUNTIME_DIR="$casa" \
     xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" bash -c '
       set -u
       out="$1"; idioma="$2"
       xdotool mousemove 1599 999
       ./launcher/kal-launcher & lanzador=$!
       w=""
       for _ in $(seq 100); do
         w=$(xdotool search --name "Kaldrith" 2>/dev/null | head -1 || true)
         [ -n "$w" ] && break
         sleep 0.2
       done
       [ -n "$w" ] || { echo "no window" >&2; kill $lanzador; exit 1; }
       sleep 3
       xdotool windowfocus --sync "$w"
       teclas() { for t in "$@"; do xdotool key --clearmodifiers "$t"; sleep 0.4; done; }
       foto() { sleep 0.8; import -window "$w" "$out/$1-$idioma.png"; echo "$out/$1-$idioma.png"; }
       teclas Down Right
       foto focus-home
       teclas Escape Down Down Return Right Return Up
       foto focus-graphics
       teclas Escape Escape Down Down Down Down Down Return Right Return
       foto focus-dialog
       teclas Escape Escape Up Up Up Up Up Up Up Return Right
       xdotool windowsize "$w" 1040 660
       foto focus-home-min
       teclas Escape Down Down Down Down Down Down Return Right Down Down Down Down Down Down Down Down Down
       foto focus-other-min
       teclas Return
       foto focus-restore-min
       teclas Escape
       kill $lanzador; wait $lanzador 2>/dev/null || true
     ' bash "$OUT" "$idioma")
}

for idioma in ${IDIOMAS:-en ru zh}; do
  recorrido "$idioma"
done
