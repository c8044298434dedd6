#!/usr/bin/env bash
# Builds the memory-card fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# the same flags as fuzz/saves/CMakeLists.txt) into a scratch folder and runs it for about
# 30 seconds over its seed corpus. A crash, a sanitizer report, a leak or a hang fails the
# test. The two programs are compiled directly rather than through a second configuration of
# the whole project, which alone takes minutes on a busy machine. clang comes with the set-up
# script: without it the test fails.
# Usage: run_fuzz_smoke.sh <source folder> <scratch folder>
set -euo pipefail
SRC="$1"
SCRATCH="$2"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is missing (scripts/setup.sh installs clang)" >&2
    exit 1
fi
CXX=(clang++)
if command -v ccache >/dev/null 2>&1; then CXX=(ccache clang++); fi
mkdir -p "$SCRATCH"

FLAGS=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
"${CXX[@]}" "${FLAGS[@]}" -I"$SRC/src" "$SRC/fuzz/saves/fuzz_memory_card.cpp" "$SRC/src/memory_card.cpp" \
    -o "$SCRATCH/fuzz_memory_card"
"${CXX[@]}" -std=c++20 -O2 -I"$SRC/tests/support" "$SRC/fuzz/saves/make_card_corpus.cpp" \
    "$SRC/tests/support/card_image.cpp" -o "$SCRATCH/make_card_corpus"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$SCRATCH/make_card_corpus" "$WORK/seed"
mkdir -p "$WORK/found"
"$SCRATCH/fuzz_memory_card" -max_len=1200000 -timeout=10 -rss_limit_mb=2048 -runs=100000 \
    -max_total_time=30 -print_final_stats=1 -artifact_prefix="$WORK/" "$WORK/found" "$WORK/seed"
