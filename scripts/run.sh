#!/usr/bin/env bash
# Sets up, builds and runs kal-launcher: on $KAL_CHECKOUT, on a checkout that holds this folder,
# or else on a demo checkout with stand-ins for the game and its pipeline.
set -euo pipefail
cd "$(dirname "$0")/.."
REPO="$(pwd)"
bash scripts/setup.sh
BUILD_DIR="${KAL_BUILD_DIR:-build}"
export KAL_BUILD_DIR="$BUILD_DIR"
bash scripts/build.sh
BIN="$(cd "$BUILD_DIR/bin" && pwd)"

checkout="${KAL_CHECKOUT:-}"
if [ -z "$checkout" ]; then
  d="$REPO"
  for _ in 1 2 3 4 5 6; do
    if [ -f "$d/games/kal1/game.toml" ]; then checkout="$d"; break; fi
    d="$(dirname "$d")"
  done
fi
if [ -z "$checkout" ]; then
  checkout="$(cd "$BUILD_DIR" && pwd)/demo-checkout"
  if [ ! -f "$checkout/games/kal1/game.toml" ]; then
    "$BIN/kal-demo-checkout" "$checkout"
  fi
  # The demo's pipeline runs through the stand-in PowerShell.
  export PATH="$REPO/tests/support/standins/bin:$PATH"
  echo "run: demo checkout in $checkout"
  echo "run: a demo disc image to add on the Install page: $checkout/demo-discs/Kaldrith (USA).iso"
fi

mkdir -p "$checkout/launcher"
cp -f "$BIN/kal-launcher" "$BIN/kal-session" "$checkout/launcher/"
exec "$checkout/launcher/kal-launcher" "$@"
