#!/usr/bin/env bash
# Renders the component gallery to PNG files under Xvfb, one per language:
#   scripts/capture-gallery.sh [out-dir] [language…]
# Defaults: out-dir "gallery" in the build folder, languages "en es". Builds the gallery
# program first in $KAL_BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target velkarn-galeria
OUT="${1:-$BUILD_DIR/gallery}"
shift || true
LANGS=("$@")
if [ ${#LANGS[@]} -eq 0 ]; then LANGS=(en es); fi
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# Pixels need a real X server: the offscreen platform drops particles and graphical effects.
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
for lang in "${LANGS[@]}"; do
  xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    "$BUILD_DIR/bin/velkarn-galeria" "$OUT/gallery-$lang.png" "$lang"
done
