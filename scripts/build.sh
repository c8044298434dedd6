#!/usr/bin/env bash
# Configures and builds the launcher, kal-session, tests and benchmarks into build/ (or $KAL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${KAL_BUILD_DIR:-build}"
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=${KAL_BUILD_TYPE:-Release} "$@"
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
