#!/usr/bin/env bash
# Renders the Controls, Cheats, Other and Accessibility pages to PNG files under Xvfb, on the
# demo checkout: the Controls page with clashing keys (and F1 bound) and again with the capture
# layer open (after "Keyboard keys" scrolled to the keyboard section), the Cheats page with some
# cheats on, the Other page with a cover set, the Accessibility page with hold off and on; and
# the report preview that the Other page's (and the error dialog's) "Export report ZIP" opens,
# in English and German, with the logs in and left out.
#   scripts/capture-controls.sh [out-dir]
# Default out-dir: "controles" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout kal-fake-runner tst_ventana -j2
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/controles}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$BIN/kal-demo-checkout" "$work/listo" >/dev/null
mkdir -p "$work/listo/launcher"
cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$work/listo/launcher/"
convert -size 1600x1000 gradient:'#3b2a4a-#0d0f14' "$work/portada.png"

export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1

# A home folder whose settings hold the given extra lines of the [ajustes] group.
casa() { # <name> <lines…>
  local c="$work/casa-$1"
  shift
  mkdir -p "$c/config/kal-native-pc" "$c/data/kal-native-pc/Launcher" "$c/cache"
  cp -f "$work/portada.png" "$c/data/kal-native-pc/Launcher/portada.png"
  { echo "[ajustes]"; for l in "$@"; do echo "$l"; done; } > "$c/config/kal-native-pc/Launcher.conf"
  echo "$c"
}

captura() { # <home> <tab> <language> <height> <name>
  (cd "$work/listo" && HOME="$1" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" \
     XDG_CACHE_HOME="$1/cache" VELKARN_CAPTURA="$OUT/$5.png" VELKARN_CAPTURA_PESTANA="$2" \
     VELKARN_CAPTURA_IDIOMA="$3" VELKARN_CAPTURA_ALTO="$4" \
     xvfb-run -a -s "-screen 0 1920x3400x24 -nolisten tcp" "$work/listo/launcher/kal-launcher")
  echo "$OUT/$5.png"
}

# Circle also on W (moving up's key) and select on F1: two clashes and a reserved key.
conflicto='teclas="{\"circle\":[70,87],\"select\":[290]}"'
c="$(casa controles "$conflicto" 'mando="{\"cross\":[7,5]}"')"
captura "$c" 4 en 0 controles-en-conflicto
captura "$c" 4 en 3250 controles-en-conflicto-alto
c="$(casa trucos 'trucos="inmortal,furia,extras"')"
captura "$c" 5 en 1000 trucos-en
captura "$c" 5 es 0 trucos-es
c="$(casa otros 'textoJuego=en')"
printf 'portada=%s\n' "$c/data/kal-native-pc/Launcher/portada.png" >> "$c/config/kal-native-pc/Launcher.conf"
captura "$c" 6 en 1500 otros-en
captura "$c" 6 tr 1500 otros-tr
c="$(casa accesibilidad 'qteHold=false' 'qteHoldL1=true')"
captura "$c" 8 en 1100 accesibilidad-en-hold-apagado
c="$(casa accesibilidad2 'qteHold=true')"
captura "$c" 8 de 1100 accesibilidad-de

# The capture layer: the launcher on the Controls page in a display of its own; "Keyboard keys"
# scrolls to the keyboard section (picture), then a click on the first key slot of the first
# action opens the capture (picture). The points are window coordinates of the English layout
# at the window's own size.
cat > "$work/capa.sh" <<'EOF2'
set -euo pipefail
launcher="$1" out="$2"
"$launcher" &
lanzador=$!
trap 'kill "$lanzador" 2>/dev/null || true; wait "$lanzador" 2>/dev/null || true' EXIT
ventana="$(timeout 60 xdotool search --sync --onlyvisible --name '^Kaldrith' | head -1)"
sleep 4
xdotool mousemove --window "$ventana" "${BOTON_X:-1136}" "${BOTON_Y:-153}" click 1
sleep 2
import -window "$ventana" "$out/controles-en-teclado.png"
xdotool mousemove --window "$ventana" "${SLOT_X:-1032}" "${SLOT_Y:-247}" click 1
sleep 2
import -window "$ventana" "$out/controles-en-captura.png"
EOF2
c="$(casa captura "$conflicto")"
(cd "$work/listo" && HOME="$c" XDG_CONFIG_HOME="$c/config" XDG_DATA_HOME="$c/data" \
   XDG_CACHE_HOME="$c/cache" VELKARN_CAPTURA_PESTANA=4 \
   xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" \
   bash "$work/capa.sh" "$work/listo/launcher/kal-launcher" "$OUT")
echo "$OUT/controles-en-teclado.png"
echo "$OUT/controles-en-captura.png"

# The report preview after a failed play whose game printed private details, through the capture
# variant of the window's end-to-end test (tests/window), which runs its own private display.
for idioma in en de; do
  (export QSG_RENDER_LOOP=basic
   KAL_CAPTURA_INFORME="$OUT" KAL_CAPTURA_IDIOMA="$idioma" "$BIN/tst_ventana" capturaInforme >/dev/null)
  echo "$OUT/informe-$idioma.png"
  echo "$OUT/informe-$idioma-extremos.png"
  echo "$OUT/informe-$idioma-sin-registros.png"
done
