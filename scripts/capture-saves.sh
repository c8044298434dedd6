#!/usr/bin/env bash
# Renders the Saves page's copies (sizes, pins, identical cards stored once, the retention
# setting), the confirmation before a copy is used (its saves beside the current card's) and the
# offer after a play that broke the card, to PNG files under Xvfb, in English and Portuguese,
# through the capture variant of the page's window test (tests/saves_ui).
#   scripts/capture-saves.sh [out-dir]
# Default out-dir: "saves" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target tst_partidas_ui kal-session kal-fake-runner
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/saves}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export QSG_RENDER_LOOP=basic
for idioma in en pt; do
  KAL_CAPTURA_PARTIDAS="$OUT" KAL_CAPTURA_IDIOMA="$idioma" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$BIN/tst_partidas_ui" captura
done
ls "$OUT"/saves-*.png
