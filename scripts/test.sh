#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that open windows run on a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${KAL_BUILD_DIR:-build}"
export KAL_BUILD_DIR="$BUILD_DIR"
bash scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j 2 --timeout 600 "$@"
