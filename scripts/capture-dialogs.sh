#!/usr/bin/env bash
# Renders every dialog and overlay of the window (the report preview, the confirmations, the
# error dialog, the mod dialogs, the Saves page's Use and Load, the loading screen in each state,
# the on-screen keyboard) to PNG files under Xvfb, through the layout check (tests/ui/maquetacion),
# which also checks each picture's layout as it takes it:
#   scripts/capture-dialogs.sh [out-dir] [size] [language…]
# Defaults: out-dir "dialogs" in the build folder ($KAL_BUILD_DIR, default build/), size
# 1040x660 (the window's minimum), languages "ru zh".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target tst_ui
OUT="${1:-$BUILD_DIR/dialogs}"
TAM="${2:-1040x660}"
shift 2 || shift $# || true
LANGS=("$@")
if [ ${#LANGS[@]} -eq 0 ]; then LANGS=(ru zh); fi
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

# The cases to run, by data tag: "<language> <size> <dialog>".
CASOS=()
for lang in "${LANGS[@]}"; do
  for d in error informe tarjeta actualizacion preguntaIdioma preparandoMods; do
    CASOS+=("Maquetacion::test_dialogoVentana:$lang $TAM $d")
  done
  for d in restablecerTeclas capturaTecla usarCopia cargarPartida borrarCopia perfilMods tecladoPantalla; do
    CASOS+=("Maquetacion::test_dialogoPagina:$lang $TAM $d")
  done
  for e in running cancelled failed done; do
    CASOS+=("Maquetacion::test_carga:$lang $TAM $e")
  done
done

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export QSG_RENDER_LOOP=basic
export QT_IM_MODULE=qtvirtualkeyboard
export QT_VIRTUALKEYBOARD_DESKTOP_DISABLE=1
KAL_CAPTURA_MAQUETACION="$OUT" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  "$BUILD_DIR/bin/tst_ui" -input "$PWD/tests/ui/maquetacion/maquetacion.qml" "${CASOS[@]}" || true
ls "$OUT"/*.png
