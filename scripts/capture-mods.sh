#!/usr/bin/env bash
# Renders the Mods page to PNG files under Xvfb, on the demo checkout with the stand-in mod
# tool: valid, blocked and troubled mods, a staged plan that the game has since outgrown, the
# last run's evidence, a data-patch mod that needs a rebuild and a texture-pack folder; in
# English and Spanish through the launcher's capture mode, and once more in English after a
# click on Check, so the plan's checks show (the page's end-to-end test does the clicking).
#   scripts/capture-mods.sh [out-dir]
# Default out-dir: "mods" in the build folder ($KAL_BUILD_DIR, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  KAL_BUILD_DIR="$BUILD_DIR" bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" --target kal-launcher kal-session kal-demo-checkout tst_mods_ui
BIN="$(cd "$BUILD_DIR/bin" && pwd)"
OUT="${1:-$BUILD_DIR/mods}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

demo="$work/listo"
"$BIN/kal-demo-checkout" "$demo" >/dev/null
install -D -m 0644 tests/support/standins/kal_mods_cli.py "$demo/tools/mods/kal_mods_cli.py"
herramienta() { (cd "$demo" && python3 -I tools/mods/kal_mods_cli.py "$@" >/dev/null); }

mod() { # <id> <mod.json>
  mkdir -p "$demo/data/mods/mods/$1"
  printf '%s\n' "$2" > "$demo/data/mods/mods/$1/mod.json"
}
mod hud-remaster '{"id": "hud-remaster", "version": "1.2", "name": "HUD Remaster", "type": "texture-pack",
  "priority": 20, "description": "Sharper health and stamina bars, redrawn map icons and a cleaner compass for high resolutions.",
  "author": "Mirela V.", "homepage": "https://example.org/hud-remaster", "capabilities": ["textures", "ui"],
  "files": {"DATA/UI.BIN": "a"}}'
mod font-pack '{"id": "font-pack", "version": "0.9", "name": "Readable Fonts", "priority": 10,
  "description": "Larger subtitles and menu text.", "capabilities": ["fonts"], "files": {"DATA/UI.BIN": "b"},
  "issues": [{"severity": "warning", "message": "Glyph table is larger than the original"},
             {"severity": "warning", "message": "Kerning data ignored"},
             {"severity": "warning", "message": "Unused file FONT2.BIN"}]}'
mod combat-tweaks '{"id": "combat-tweaks", "version": "2.0", "name": "Combat Tweaks", "priority": 5,
  "description": "Faster stamina recovery and shorter dodge recovery.", "author": "ashfall",
  "capabilities": ["data_patch"], "patches": [{"file": "DATA/COMBAT.BIN", "offset": 4096, "bytes": "0a0b"}]}'
mod old-trainer '{"id": "old-trainer", "version": "0.1", "name": "Old Trainer", "valid": false,
  "description": "Built for another game version.",
  "issues": [{"severity": "error", "message": "Unknown game version 0.9"}]}'
mod widescreen '{"id": "widescreen", "version": "1.0", "name": "Widescreen HUD",
  "description": "Moves the HUD to the corners of a 16:9 picture.", "author": "kal-mods"}'

# "launcher" enables four (one of them blocked) and is staged; the data-patch mod enabled after
# staging makes the staged plan stale. A second profile for the drop-down.
mkdir -p "$demo/data/mods/profiles"
printf '{"enabled": ["hud-remaster", "font-pack", "old-trainer"]}\n' > "$demo/data/mods/profiles/launcher.json"
printf '{"enabled": ["widescreen"]}\n' > "$demo/data/mods/profiles/speedrun.json"
herramienta apply -p launcher
herramienta enable -p launcher combat-tweaks
printf '{"hits": 1284, "lookups": 5310}\n' > "$demo/data/mods/last-vfs-stats.json"
rm -f "$demo/tools/mods/calls.jsonl"
mkdir -p "$work/texturas/SLUS-21000/replacements"

export LIBGL_ALWAYS_SOFTWARE=1
captura() { # <language> <name>
  local casa="$work/casa-$2"
  mkdir -p "$casa/config/kal-native-pc"
  printf '[ajustes]\npacoteTexturas=%s\nusarPacoteTexturas=true\n' "$work/texturas" \
    > "$casa/config/kal-native-pc/Launcher.conf"
  mkdir -p "$demo/launcher"
  cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$demo/launcher/"
  (cd "$demo" && QT_QPA_PLATFORM=xcb HOME="$casa" XDG_CONFIG_HOME="$casa/config" \
     XDG_DATA_HOME="$casa/data" XDG_CACHE_HOME="$casa/cache" VELKARN_CAPTURA="$OUT/$2.png" \
     VELKARN_CAPTURA_PESTANA=9 VELKARN_CAPTURA_IDIOMA="$1" VELKARN_CAPTURA_ALTO=1400 \
     xvfb-run -a -s "-screen 0 1920x1600x24 -nolisten tcp" "$demo/launcher/kal-launcher")
  echo "$OUT/$2.png"
}
captura en mods-en
captura es mods-es

# The same checkout after Check: the plan's checks and the notice (a private display of its own).
KAL_CAPTURA_MODS="$OUT/mods-en-checks.png" KAL_CAPTURA_CHECKOUT="$demo" KAL_CAPTURA_IDIOMA=en \
  "$BIN/tst_mods_ui" captura >/dev/null
echo "$OUT/mods-en-checks.png"
