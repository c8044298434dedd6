#!/usr/bin/env bash
# The fuzz targets in CI.
#   run_fuzz.sh build <source folder> <fuzz build folder> <make_fuzz_corpus>
#     configures fuzz/ alone with clang (only the libraries the targets need, through ccache),
#     builds the targets and writes the seed corpora from the tests' world.
#   run_fuzz.sh run <source folder> <fuzz build folder> <target> [seconds]
#     runs a target over its seeds and the regression inputs kept in the repository
#     (fuzz/<area>/regressions/<target>), then fuzzes at random for the rest of about 20 seconds,
#     with a 2 s limit per input and 512 MB of memory. A crash, a sanitizer report, a leak, a hang
#     (an input over the limit again when run alone) or a broken property fails the test; the
#     input is printed.
# Both exit with 77 (skipped) when clang is not installed.
set -euo pipefail
MODE="$1"
SRC="$(realpath "$2")"
DIR="$(realpath -m "$3")"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang is not installed: the fuzz targets are not built and not run"
    exit 77
fi

if [ "$MODE" = build ]; then
    GENERATOR="$4"
    start=$SECONDS
    if [ ! -f "$DIR/CMakeCache.txt" ]; then
        GEN=()
        if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
        cmake -S "$SRC/fuzz" -B "$DIR" "${GEN[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
    fi
    cmake --build "$DIR" -j "$(nproc)"
    built=$SECONDS
    rm -rf "$DIR/corpus"
    "$GENERATOR" "$DIR/corpus"
    "$DIR/fuzz-bin/make_card_corpus" "$DIR/corpus/fuzz_memory_card"
    echo "fuzz targets built in $((built - start)) s, corpora written in $((SECONDS - built)) s"
    exit 0
fi

TARGET="$4"
SECONDS_TO_RUN="${5:-20}"
BIN="$DIR/fuzz-bin/$TARGET"
if [ ! -x "$BIN" ]; then
    echo "$BIN is missing: the fuzz_build test did not build it"
    exit 1
fi
AREA_DIR="$(dirname "$(grep -l "$TARGET" "$SRC"/fuzz/*/CMakeLists.txt | head -n 1)")"
OPTIONS=(-timeout=2 -rss_limit_mb=512 -max_len=65536 -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1)
if [ "$TARGET" = fuzz_memory_card ]; then
    # Whole card images (8 MB once filled in) go through the reader.
    OPTIONS=(-timeout=10 -rss_limit_mb=2048 -max_len=1200000 -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1)
fi
if [ "$TARGET" = fuzz_teclas ]; then
    # The script engine's own heap is not scanned by LeakSanitizer: its objects look leaked.
    OPTIONS+=(-detect_leaks=0)
    LEAKS=detect_leaks=0:
fi
if [ -f "$AREA_DIR/$TARGET.dict" ]; then
    OPTIONS+=(-dict="$AREA_DIR/$TARGET.dict")
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/found"
CORPORA=("$WORK/found" "$DIR/corpus/$TARGET")
if [ -d "$AREA_DIR/regressions/$TARGET" ]; then
    CORPORA+=("$AREA_DIR/regressions/$TARGET")
fi
cd "$WORK"
# A smaller quarantine than AddressSanitizer's 256 MB: with it every execution touches fresh
# memory, which costs more than the run itself, and the resident size reaches the limit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}${LEAKS:-}quarantine_size_mb=32"
status=0
"$BIN" "${OPTIONS[@]}" -artifact_prefix="$WORK/" "${CORPORA[@]}" 2>"$WORK/log" || status=$?
grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::|^Done" "$WORK/log" || true
# libFuzzer's limit is wall-clock time: on a machine busy with other work an ordinary input can
# pass it. A timeout counts when its input is slow again run alone, twice; else it is reported.
timeouts=("$WORK"/timeout-*)
if [ "$status" -eq 70 ] && [ "${#timeouts[@]}" -eq 1 ] && [ -f "${timeouts[0]}" ]; then
    again=0
    for attempt in 1 2; do
        "$BIN" -timeout=2 -rss_limit_mb=512 "${timeouts[0]}" >>"$WORK/log" 2>&1 || again=$((again + 1))
    done
    if [ "$again" -eq 0 ]; then
        echo "an input took over 2 s once, but not when run alone, twice: the machine was busy. The input:"
        base64 "${timeouts[0]}" | head -c 4000
        echo
        exit 0
    fi
fi
if [ "$status" -ne 0 ]; then
    tail -n 60 "$WORK/log"
    for artifact in "$WORK"/crash-* "$WORK"/timeout-* "$WORK"/oom-* "$WORK"/leak-*; do
        [ -f "$artifact" ] || continue
        echo "== input $(basename "$artifact") (base64):"
        base64 "$artifact" | head -c 4000
        echo
    done
fi
exit "$status"
